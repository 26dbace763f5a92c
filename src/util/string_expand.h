// Text-to-number conversions with a caller-supplied default, as the framework
// offers them (`VokToInt` and siblings), and the same conversions as plain
// calls with number-to-text and colour building (`VokUtil`).
//
//   int level = VardelEngine::VokUtil::StringExpand::VokToInt(" 42 ", 0);  // 42
//   int bad = VardelEngine::VokUtil::ParseInt("12a", 5);                  // 5
//
// Parsing is locale-independent (NumberText); null, empty, malformed or
// out-of-range text gives the default.
//
// Thread-safety: stateless; reentrant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/objects/math.h"
#include "platform/system/export.h"

namespace VardelEngine::VokUtil {

class VARDEL_API StringExpand {
 public:
  static std::int32_t VokToInt(std::string_view str, std::int32_t defaultValue);
  static std::int64_t VokToInt64(std::string_view s, std::int64_t defaultValue);
  static std::uint32_t VokToUInt(std::string_view str, std::uint32_t defaultValue);
  static float VokToFloat(std::string_view str, float defaultValue);
  static double VokToDouble(std::string_view str, double defaultValue);
};

VARDEL_API std::int32_t ParseInt(std::string_view s, std::int32_t defaultValue);
VARDEL_API std::int64_t ParseInt64(std::string_view s, std::int64_t defaultValue);
VARDEL_API std::uint32_t ParseUInt(std::string_view s, std::uint32_t defaultValue);
VARDEL_API float ParseFloat(std::string_view s, float defaultValue);

VARDEL_API std::string ToString(std::int32_t number);
VARDEL_API std::string ToString(std::uint32_t number);
VARDEL_API std::string ToString(float number);

// Components divided by 255, not clamped.
VARDEL_API platform::Color BuildColor(float r, float g, float b, float a);

}  // namespace VardelEngine::VokUtil
