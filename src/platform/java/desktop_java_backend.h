// DesktopJavaBackend: the Java bridge without Java. Each call is answered by
// the answer registered for its class and method (the client layer registers
// its desktop answers: channel id, init address, device id, ...); any other
// call writes one console line naming the class, the method and the kinds of
// its arguments (never their texts) and returns null, false or zero.
//
//   DesktopJavaBackend::SetAnswer("com.zad.android.DeviceTool", "getVersion",
//                                 [](const JavaCall&) { return JavaValue(std::string("1.2.0")); });
//   backend->RecordCalls(true);   // tests and the demo read back what was asked
//   std::vector<JavaCall> calls = backend->TakeCalls();
//
// Classes always exist; an object result without an answer is an instance of
// the called class, so singletons (getInstance) work.
//
// Thread-safety: calls and answers belong to the main thread; SetAnswer
// before the first call that needs it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/java/java_backend.h"

namespace platform {

struct JavaCall {
  std::string className;
  std::string method;
  bool isStatic = true;
  std::vector<JavaValue> args;
};

class DesktopJavaBackend : public JavaBackend {
 public:
  using Answer = std::function<JavaValue(const JavaCall&)>;

  // Process-wide; replaces an earlier answer for the same class and method,
  // which it returns (empty when there was none).
  static Answer SetAnswer(const std::string& className, const std::string& method, Answer answer);

  const char* Name() const override { return "desktop"; }
  std::shared_ptr<JavaRef> FindClass(const std::string& className) override;
  JavaValue CallStatic(const JavaRef& javaClass, const std::string& method, JavaType result,
                       std::span<const JavaValue> args) override;
  JavaValue Call(const JavaRef& object, const std::string& method, JavaType result,
                 std::span<const JavaValue> args) override;

  void RecordCalls(bool record) { record_ = record; }
  std::vector<JavaCall> TakeCalls() { return std::exchange(calls_, {}); }

 private:
  JavaValue Dispatch(JavaCall call, JavaType result);

  static std::map<std::pair<std::string, std::string>, Answer>& Answers();

  bool record_ = false;
  std::vector<JavaCall> calls_;
};

}  // namespace platform
