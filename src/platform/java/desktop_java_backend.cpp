#include "platform/java/desktop_java_backend.h"

#include "platform/system/console_log.h"

namespace platform {

namespace {

// An Object result carries the called class's name, so later calls on it are looked up under that
// same class. String gives null, not an empty string.
JavaValue DefaultResult(JavaType result, const std::string& className) {
  switch (result) {
    case JavaType::Boolean:
      return false;
    case JavaType::Int:
      return std::int32_t{0};
    case JavaType::Long:
      return std::int64_t{0};
    case JavaType::Float:
      return 0.0f;
    case JavaType::Double:
      return 0.0;
    case JavaType::Object:
      return std::make_shared<JavaRef>(className);
    case JavaType::Void:
    case JavaType::String:
      return std::monostate{};
  }
  return std::monostate{};
}

}  // namespace

std::map<std::pair<std::string, std::string>, DesktopJavaBackend::Answer>& DesktopJavaBackend::Answers() {
  static std::map<std::pair<std::string, std::string>, Answer> answers;
  return answers;
}

DesktopJavaBackend::Answer DesktopJavaBackend::SetAnswer(const std::string& className, const std::string& method,
                                                         Answer answer) {
  // For a new key, operator[] first inserts an empty Answer, which the exchange then returns.
  return std::exchange(Answers()[{className, method}], std::move(answer));
}

std::shared_ptr<JavaRef> DesktopJavaBackend::FindClass(const std::string& className) {
  return std::make_shared<JavaRef>(className);
}

JavaValue DesktopJavaBackend::CallStatic(const JavaRef& javaClass, const std::string& method, JavaType result,
                                         std::span<const JavaValue> args) {
  return Dispatch(JavaCall{javaClass.className(), method, true, {args.begin(), args.end()}}, result);
}

JavaValue DesktopJavaBackend::Call(const JavaRef& object, const std::string& method, JavaType result,
                                   std::span<const JavaValue> args) {
  return Dispatch(JavaCall{object.className(), method, false, {args.begin(), args.end()}}, result);
}

JavaValue DesktopJavaBackend::Dispatch(JavaCall call, JavaType result) {
  // Recorded before the answer runs, so the call is kept even if the answer throws, and calls
  // nested inside it come later in the list.
  if (record_) calls_.push_back(call);
  const auto found = Answers().find({call.className, call.method});
  // An entry may hold an empty function, and calling that would throw std::bad_function_call; it
  // counts as unanswered.
  if (found != Answers().end() && found->second) return found->second(call);
  std::string line = "java (desktop): " + call.className + "." + call.method + "(";
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    if (i) line += ", ";
    line += DescribeJavaValue(call.args[i]);
  }
  Debug::Log(line + ")");
  return DefaultResult(result, call.className);
}

}  // namespace platform
