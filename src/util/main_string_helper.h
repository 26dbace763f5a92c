// MainStringHelper: string building, display widths of Chinese text, digit and
// colour-tag removal, thousands grouping, splitting and attribute spacing.
//
// Texts are UTF-8; lengths, widths and counts are in 16-bit code units, the
// way the game logic measures them. A wide unit (U+4E00..U+9FA5 or one of
// U+3001..U+3003, U+301D..U+301F) counts 2 display columns, any other 1.
//
// Thread-safety: stateless; all functions are reentrant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/to_text.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API MainStringHelper {
 public:
  template <class T>
  static void AddString(const T& s, std::string& builder) {
    builder += ToText(s);
  }
  // Composite formatting: "{0}", "{1,5}", "{0,-3}" take the texts of `args`;
  // "{{" and "}}" are literal braces. A malformed item or an index without an
  // argument throws std::invalid_argument. Format strings after ':' are not
  // supported and throw as well.
  template <class... Args>
  static std::string BuildStringFormat(std::string_view baseStr, const Args&... args) {
    return FormatItems(baseStr, {ToText(args)...});
  }
  template <class... Args>
  static std::string BuildString(const Args&... args) {
    return ConcatText(args...);
  }
  // Appends to `builder`, which keeps what it held, and returns its whole text.
  template <class... Args>
  static std::string BuildStringInto(std::string& builder, const Args&... args) {
    (AddString(args, builder), ...);
    return builder;
  }

  static int GetCharNum(std::string_view input);
  static std::string SubCNstring(std::string_view input, int length);
  static bool isCNPunc(char16_t ch);
  static std::string RemoveLastNum(std::string_view key);
  static std::string RemoveNumber(std::string_view key);
  static std::string RemoveNotNumber(std::string_view key);
  static std::string RemoveColorStr(std::string_view key);
  static bool StrIsChinese(std::string_view key);
  static std::string IntToCommaString(int num);
  static std::vector<std::string> SplitString(std::string_view src, char16_t c);
  static std::string AddAttributeNameWithSpace(std::string_view str);
  static std::string CorverToUTF8(std::string_view str);

 private:
  static std::string FormatItems(std::string_view baseStr, const std::vector<std::string>& args);
};

}  // namespace VardelEngine
