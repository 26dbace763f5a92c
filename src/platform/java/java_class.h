// JavaClass and JavaObject: calls by name on a Java class (static methods) or
// object (instance methods), with the argument list given as C++ values and
// the result type as a template argument.
//
//   platform::JavaClass tool("com.zad.android.DeviceTool");
//   std::string id = tool.CallStatic<std::string>("getDeviceID");
//   tool.CallStatic("setScreenBrightness", 0.5f);
//   platform::JavaObject agent = platform::JavaClass("com.zad.channel.ChannelAgent")
//                                    .CallStatic<platform::JavaObject>("getInstance");
//   agent.Call("pay", json, orderId, productId, 9.99);
//
// Argument types map to Java as bool -> boolean, int32 -> int, int64 -> long,
// float, double, text -> String, shared_ptr<JavaProxy> -> its interface.
// A null String result is "", a null object result an empty JavaObject.
//
// Errors: a missing class or method, a signature that does not match, or an
// exception on the Java side throws JavaException.
//
// Thread-safety: main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/java/java_backend.h"
#include "platform/java/java_proxy.h"
#include "platform/system/export.h"

namespace platform {

class JavaObject;

namespace java_detail {

template <class T>
JavaValue ToJavaValue(T&& value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, float> || std::is_same_v<V, double>) {
    return value;
  } else if constexpr (std::is_integral_v<V> && sizeof(V) <= 4) {
    return static_cast<std::int32_t>(value);
  } else if constexpr (std::is_integral_v<V>) {
    return static_cast<std::int64_t>(value);
  } else if constexpr (std::is_convertible_v<T, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::is_convertible_v<V, std::shared_ptr<JavaProxy>>) {
    return std::shared_ptr<JavaProxy>(std::forward<T>(value));
  } else {
    static_assert(std::is_same_v<V, JavaObject>, "no Java type for this argument");
    return value.ref();
  }
}

template <class R>
constexpr JavaType ResultType() {
  if constexpr (std::is_void_v<R>) return JavaType::Void;
  if constexpr (std::is_same_v<R, bool>) return JavaType::Boolean;
  if constexpr (std::is_same_v<R, std::int32_t>) return JavaType::Int;
  if constexpr (std::is_same_v<R, std::int64_t>) return JavaType::Long;
  if constexpr (std::is_same_v<R, float>) return JavaType::Float;
  if constexpr (std::is_same_v<R, double>) return JavaType::Double;
  if constexpr (std::is_same_v<R, std::string>) return JavaType::String;
  if constexpr (std::is_same_v<R, JavaObject>) return JavaType::Object;
}

[[noreturn]] VARDEL_API void ThrowResultMismatch(const std::string& method, JavaType wanted, const JavaValue& got);

}  // namespace java_detail

class VARDEL_API JavaObject {
 public:
  JavaObject() = default;
  JavaObject(std::shared_ptr<JavaBackend> backend, std::shared_ptr<JavaRef> ref)
      : backend_(std::move(backend)), ref_(std::move(ref)) {}

  explicit operator bool() const { return ref_ != nullptr; }
  const std::shared_ptr<JavaRef>& ref() const { return ref_; }

  template <class R = void, class... A>
  R Call(const std::string& method, A&&... args) const {
    std::array<JavaValue, sizeof...(A)> values{java_detail::ToJavaValue(std::forward<A>(args))...};
    if (!ref_) throw JavaException("call of " + method + " on a null Java object");
    return Convert<R>(backend_, method, backend_->Call(*ref_, method, java_detail::ResultType<R>(), values));
  }

  template <class R>
  static R Convert(const std::shared_ptr<JavaBackend>& backend, const std::string& method, JavaValue value) {
    if constexpr (std::is_void_v<R>) {
      return;
    } else if constexpr (std::is_same_v<R, JavaObject>) {
      if (std::holds_alternative<std::monostate>(value)) return JavaObject{};
      if (auto* ref = std::get_if<std::shared_ptr<JavaRef>>(&value)) return JavaObject(backend, std::move(*ref));
      java_detail::ThrowResultMismatch(method, JavaType::Object, value);
    } else {
      if constexpr (std::is_same_v<R, std::string>) {
        if (std::holds_alternative<std::monostate>(value)) return {};
      }
      if (auto* typed = std::get_if<R>(&value)) return std::move(*typed);
      java_detail::ThrowResultMismatch(method, java_detail::ResultType<R>(), value);
    }
  }

 private:
  std::shared_ptr<JavaBackend> backend_;
  std::shared_ptr<JavaRef> ref_;
};

class VARDEL_API JavaClass {
 public:
  // Finds the class through the installed back end; throws JavaException
  // when it does not exist.
  explicit JavaClass(const std::string& className)
      : backend_(JavaBridge::Backend()), ref_(backend_->FindClass(className)) {}

  const std::string& className() const { return ref_->className(); }

  template <class R = void, class... A>
  R CallStatic(const std::string& method, A&&... args) const {
    std::array<JavaValue, sizeof...(A)> values{java_detail::ToJavaValue(std::forward<A>(args))...};
    return JavaObject::Convert<R>(backend_, method,
                                  backend_->CallStatic(*ref_, method, java_detail::ResultType<R>(), values));
  }

 private:
  std::shared_ptr<JavaBackend> backend_;
  std::shared_ptr<JavaRef> ref_;
};

}  // namespace platform
