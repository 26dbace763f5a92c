// Values that cross the Java bridge: call arguments, results and the
// arguments of calls that Java makes on native proxies.
//
//   JavaValue a = std::string("text");          // java.lang.String
//   JavaValue b = 9.5;                          // double
//   JavaValue c = std::int64_t{1700000000000};  // long
//   FormatJavaValue(b) == "double:9.5"
//
// An empty value (std::monostate) is Java's null; a null String becomes "".
// Every failure of a Java call (class or method missing, argument types not
// matching, an exception thrown on the Java side) is one JavaException.
//
// Thread-safety: values are plain data.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/system/export.h"

namespace platform {

class VARDEL_API JavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class JavaType { Void, Boolean, Int, Long, Float, Double, String, Object };

VARDEL_API const char* JavaTypeName(JavaType type);

// A back end's handle to a Java class or object, released with the last copy.
class VARDEL_API JavaRef {
 public:
  explicit JavaRef(std::string className) : className_(std::move(className)) {}
  virtual ~JavaRef() = default;
  JavaRef(const JavaRef&) = delete;
  JavaRef& operator=(const JavaRef&) = delete;
  // Dotted class name, for log lines.
  const std::string& className() const { return className_; }

 private:
  std::string className_;
};

class JavaProxy;

using JavaValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string,
                               std::shared_ptr<JavaProxy>, std::shared_ptr<JavaRef>>;

VARDEL_API JavaType JavaTypeOf(const JavaValue& value);

// "String:text", "int:7", "double:9.5", "boolean:true", "null",
// "proxy:com.zad.channel.ChannelListener", "object:com.zad.channel.ChannelAgent".
// The Java side records its arguments in the same form.
VARDEL_API std::string FormatJavaValue(const JavaValue& value);
// The same without the contents of texts ("String(12)"), for log lines.
VARDEL_API std::string DescribeJavaValue(const JavaValue& value);

}  // namespace platform
