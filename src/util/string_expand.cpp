/*
 * Turns text into numbers and back, and builds colours. Parsing goes through NumberText, and
 * value_or puts the caller's default in place of a missing result. The plain Parse functions
 * forward to StringExpand, so both forms give the same answer for the same text.
 */
#include "util/string_expand.h"

#include <fmt/format.h>

#include "core/number_text.h"

namespace VardelEngine::VokUtil {

std::int32_t StringExpand::VokToInt(std::string_view str, std::int32_t defaultValue) {
  return NumberText::ParseInt32(str).value_or(defaultValue);
}
std::int64_t StringExpand::VokToInt64(std::string_view s, std::int64_t defaultValue) {
  return NumberText::ParseInt64(s).value_or(defaultValue);
}
std::uint32_t StringExpand::VokToUInt(std::string_view str, std::uint32_t defaultValue) {
  return NumberText::ParseUInt32(str).value_or(defaultValue);
}
float StringExpand::VokToFloat(std::string_view str, float defaultValue) {
  return NumberText::ParseFloat(str).value_or(defaultValue);
}
double StringExpand::VokToDouble(std::string_view str, double defaultValue) {
  return NumberText::ParseDouble(str).value_or(defaultValue);
}

std::int32_t ParseInt(std::string_view s, std::int32_t defaultValue) { return StringExpand::VokToInt(s, defaultValue); }
std::int64_t ParseInt64(std::string_view s, std::int64_t defaultValue) {
  return StringExpand::VokToInt64(s, defaultValue);
}
std::uint32_t ParseUInt(std::string_view s, std::uint32_t defaultValue) {
  return StringExpand::VokToUInt(s, defaultValue);
}
float ParseFloat(std::string_view s, float defaultValue) { return StringExpand::VokToFloat(s, defaultValue); }

std::string ToString(std::int32_t number) { return fmt::format("{}", number); }
std::string ToString(std::uint32_t number) { return fmt::format("{}", number); }
// Floats go through NumberText, unlike the integers, so their text form is decided in the same
// place as their parsing.
std::string ToString(float number) { return NumberText::Format(number); }

// Takes components on a 0 to 255 scale, alpha included: 51 becomes 0.2, and 510 becomes 2.0.
platform::Color BuildColor(float r, float g, float b, float a) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

}  // namespace VardelEngine::VokUtil
