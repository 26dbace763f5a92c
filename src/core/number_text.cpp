#include "core/number_text.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <system_error>

#include "platform/system/trim.h"

namespace VardelEngine::NumberText {
namespace {

using platform::Trim;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Keeping the sign apart from an unsigned value lets one digit loop serve both the lowest int64
// and the highest uint64.
struct Magnitude {
  bool negative = false;
  std::uint64_t value = 0;
};

std::optional<Magnitude> ParseInteger(std::string_view s) {
  s = Trim(s);
  Magnitude m;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    m.negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // A lone sign ends here as well, because the sign has already been removed.
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With 1844674407370955161 read so far, a next digit of
    // 5 gives exactly the uint64 maximum and passes, while 6 is refused.
    if (m.value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    m.value = m.value * 10 + digit;
  }
  return m;
}

template <class T>
std::optional<T> ToSigned(std::string_view s) {
  const auto m = ParseInteger(s);
  if (!m) return std::nullopt;
  const auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  if (m->negative) {
    // The negative range reaches one further than the positive: for int32, 2147483648 is accepted
    // only with a minus. That value returns the minimum directly, since its magnitude does not fit
    // T and could not be negated there.
    if (m->value > max + 1) return std::nullopt;
    return m->value == max + 1 ? std::numeric_limits<T>::min() : static_cast<T>(-static_cast<T>(m->value));
  }
  if (m->value > max) return std::nullopt;
  return static_cast<T>(m->value);
}

template <class T>
std::optional<T> ToUnsigned(std::string_view s) {
  const auto m = ParseInteger(s);
  if (!m) return std::nullopt;
  if (m->negative) {
    // "-0" parses as 0, while "-1" is refused.
    if (m->value != 0) return std::nullopt;
    return T{0};
  }
  if (m->value > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(m->value);
}

// Checks the float grammar and returns the text without sign and group
// separators, ready for the parser.
template <class T>
std::optional<T> ToFloating(std::string_view s) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s == "Infinity") return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
  if (s == "NaN") return std::numeric_limits<T>::quiet_NaN();
  std::string clean;
  clean.reserve(s.size());
  std::size_t i = 0;
  bool digits = false;
  for (; i < s.size() && (IsDigit(s[i]) || (s[i] == ',' && digits)); ++i) {
    if (s[i] != ',') {
      clean.push_back(s[i]);
      digits = true;
    }
  }
  if (i < s.size() && s[i] == '.') {
    clean.push_back('.');
    for (++i; i < s.size() && IsDigit(s[i]); ++i) {
      clean.push_back(s[i]);
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    clean.push_back('e');
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) clean.push_back(s[i++]);
    const std::size_t expStart = i;
    for (; i < s.size() && IsDigit(s[i]); ++i) clean.push_back(s[i]);
    if (i == expStart) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  T value{};
  const auto [end, ec] = fast_float::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (ec != std::errc() || end != clean.data() + clean.size()) return std::nullopt;
  // Too large is out of range; too small to represent is already zero.
  if (std::isinf(value)) return std::nullopt;
  return negative ? -value : value;
}

template <class T>
std::string FormatFloating(T value) {
  // Non-finite values are handled first because fmt would write them as "nan" and "inf", which
  // ToFloating does not accept.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  std::string text = fmt::format("{}", value);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

}  // namespace

std::optional<std::int32_t> ParseInt32(std::string_view s) { return ToSigned<std::int32_t>(s); }
std::optional<std::int64_t> ParseInt64(std::string_view s) { return ToSigned<std::int64_t>(s); }
std::optional<std::uint32_t> ParseUInt32(std::string_view s) { return ToUnsigned<std::uint32_t>(s); }
std::optional<std::uint64_t> ParseUInt64(std::string_view s) { return ToUnsigned<std::uint64_t>(s); }
// Converts straight to float, so the value is not rounded twice by way of double.
std::optional<float> ParseFloat(std::string_view s) { return ToFloating<float>(s); }
std::optional<double> ParseDouble(std::string_view s) { return ToFloating<double>(s); }

std::string Format(float value) { return FormatFloating(value); }
std::string Format(double value) { return FormatFloating(value); }

}  // namespace VardelEngine::NumberText
