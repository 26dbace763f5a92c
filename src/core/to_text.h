// ToText: the text form of a value, as the logger and the string builders use
// it. Strings stay as they are, a null pointer or nullptr is empty, booleans
// are "True"/"False", integers are decimal, floats use NumberText::Format
// (always a point), and any other type that fmt can format uses fmt.
// ConcatText joins the texts of its arguments. The logger builds its lines
// with these, so they sit in core below the string helpers of util.
//
// Thread-safety: reentrant.
#pragma once

#include <fmt/format.h>

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/number_text.h"

namespace VardelEngine {

inline std::string ToText(std::nullptr_t) { return {}; }
inline std::string ToText(const char* text) { return text ? std::string(text) : std::string(); }
inline std::string ToText(std::string_view text) { return std::string(text); }
inline std::string ToText(const std::string& text) { return text; }
inline std::string ToText(bool value) { return value ? "True" : "False"; }
inline std::string ToText(char value) { return std::string(1, value); }
inline std::string ToText(float value) { return NumberText::Format(value); }
inline std::string ToText(double value) { return NumberText::Format(value); }

template <class T>
requires std::integral<T> &&(!std::same_as<T, bool>)&&(!std::same_as<T, char>)std::string ToText(T value) {
  return fmt::format("{}", value);
}

template <class T>
requires(!std::is_arithmetic_v<T> && !std::is_convertible_v<const T&, std::string_view> && !std::is_null_pointer_v<T> &&
         fmt::is_formattable<T>::value) std::string ToText(const T& value) {
  return fmt::format("{}", value);
}

template <class... Args>
std::string ConcatText(const Args&... args) {
  std::string text;
  ((text += ToText(args)), ...);
  return text;
}

}  // namespace VardelEngine
