/*
 * Orders two version texts under one of two rules, chosen by byParts: the whole text without its
 * dots as one number, or a list of one number per part. Both rules read their digits through
 * Number, so a text that does not parse lowers the result to 0 and never stops a comparison.
 */
#include "update/package_version.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace VardelEngine::PackageVersion {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Never returns an empty list: "" gives {0} and "1..2" gives {1, 0, 2}, since an empty part reads
// as 0.
std::vector<std::int32_t> Parts(std::string_view version) {
  std::vector<std::int32_t> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = version.find('.', start);
    parts.push_back(Number(version.substr(start, dot == std::string_view::npos ? dot : dot - start)));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

}  // namespace

std::int32_t Number(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // from_chars takes a '-' but no '+'; "+-1" stays unparsable.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a" gives 0, not 12.
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string WithoutDots(std::string_view version) {
  std::string text(version);
  std::erase(text, '.');
  return text;
}

std::string Operand(std::string_view version) { return byParts ? std::string(version) : WithoutDots(version); }

int Compare(std::string_view current, std::string_view server) {
  if (!byParts) {
    const std::int32_t a = Number(WithoutDots(current));
    const std::int32_t b = Number(WithoutDots(server));
    // Compared, not subtracted: the difference of two 32-bit values can overflow.
    return a < b ? -1 : a > b ? 1 : 0;
  }
  // Missing trailing parts count as 0, so 1.0 equals 1.0.0.
  std::vector<std::int32_t> a = Parts(current);
  std::vector<std::int32_t> b = Parts(server);
  const std::size_t width = std::max(a.size(), b.size());
  // Needed because a vector that is a prefix of another sorts below it: without the zeros {1, 0}
  // would be less than {1, 0, 0}.
  a.resize(width, 0);
  b.resize(width, 0);
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace VardelEngine::PackageVersion
