// Locale-independent conversions between numbers and text.
//
// Parsing follows the platform's number rules in the invariant culture:
// integers take optional white space around them and an optional leading
// sign before decimal digits; floats also take a decimal point, an exponent,
// ',' group separators in the integer part and the words "Infinity" and
// "NaN". Text that is null, empty, malformed or out of range yields nullopt.
// The process locale never changes the result (numbers always use a point).
//
// Thread-safety: reentrant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/export.h"

namespace VardelEngine::NumberText {

VARDEL_API std::optional<std::int32_t> ParseInt32(std::string_view s);
VARDEL_API std::optional<std::int64_t> ParseInt64(std::string_view s);
VARDEL_API std::optional<std::uint32_t> ParseUInt32(std::string_view s);
VARDEL_API std::optional<std::uint64_t> ParseUInt64(std::string_view s);
VARDEL_API std::optional<float> ParseFloat(std::string_view s);
VARDEL_API std::optional<double> ParseDouble(std::string_view s);

// Shortest text that parses back to the same value: "0.1", "1E+20",
// "Infinity", "-Infinity", "NaN".
VARDEL_API std::string Format(float value);
VARDEL_API std::string Format(double value);

}  // namespace VardelEngine::NumberText
