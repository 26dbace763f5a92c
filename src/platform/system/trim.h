// Trim: the text without its leading and trailing ASCII blanks (space, tab,
// line feed, vertical tab, form feed, carriage return). The one trim of the
// tree: settings lines, header lines, number texts, asset paths.
//
//   platform::Trim("  and/ \r\n") == "and/"
//
// The result views the argument: keep the argument alive while it is used.
#pragma once

#include <string_view>

namespace platform {

constexpr bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace platform
