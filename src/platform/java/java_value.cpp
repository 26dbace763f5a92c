/*
 * Names and prints the values that cross the Java bridge. Both text forms go through one visitor,
 * Format, and differ only in the callback that renders a String, so log lines can leave out the
 * contents of texts while all other kinds print alike.
 */
#include "platform/java/java_value.h"

#include <fmt/format.h>

#include "platform/java/java_proxy.h"

namespace platform {

const char* JavaTypeName(JavaType type) {
  switch (type) {
    case JavaType::Void:
      return "void";
    case JavaType::Boolean:
      return "boolean";
    case JavaType::Int:
      return "int";
    case JavaType::Long:
      return "long";
    case JavaType::Float:
      return "float";
    case JavaType::Double:
      return "double";
    case JavaType::String:
      return "String";
    case JavaType::Object:
      return "object";
  }
  return "?";
}

// The cases are positions in the JavaValue variant, so reordering its alternatives means changing
// this switch too. A proxy (7) and an object reference (8) both count as Object; null is index 0,
// falls to the default and reads as Void.
JavaType JavaTypeOf(const JavaValue& value) {
  switch (value.index()) {
    case 1:
      return JavaType::Boolean;
    case 2:
      return JavaType::Int;
    case 3:
      return JavaType::Long;
    case 4:
      return JavaType::Float;
    case 5:
      return JavaType::Double;
    case 6:
      return JavaType::String;
    case 7:
    case 8:
      return JavaType::Object;
    default:
      return JavaType::Void;
  }
}

namespace {

template <class TextOf>
std::string Format(const JavaValue& value, TextOf textOf) {
  struct Visitor {
    TextOf textOf;
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool v) const { return v ? "boolean:true" : "boolean:false"; }
    std::string operator()(std::int32_t v) const { return fmt::format("int:{}", v); }
    std::string operator()(std::int64_t v) const { return fmt::format("long:{}", v); }
    std::string operator()(float v) const { return fmt::format("float:{}", v); }
    std::string operator()(double v) const { return fmt::format("double:{}", v); }
    std::string operator()(const std::string& v) const { return textOf(v); }
    std::string operator()(const std::shared_ptr<JavaProxy>& v) const {
      // A null pointer held in the variant prints the same as an empty value.
      return v ? "proxy:" + v->interfaceName() : "null";
    }
    std::string operator()(const std::shared_ptr<JavaRef>& v) const { return v ? "object:" + v->className() : "null"; }
  };
  return std::visit(Visitor{textOf}, value);
}

}  // namespace

std::string FormatJavaValue(const JavaValue& value) {
  return Format(value, [](const std::string& text) { return "String:" + text; });
}

std::string DescribeJavaValue(const JavaValue& value) {
  // size() counts bytes, not characters: a lone "é" in UTF-8 gives String(2).
  return Format(value, [](const std::string& text) { return fmt::format("String({})", text.size()); });
}

}  // namespace platform
