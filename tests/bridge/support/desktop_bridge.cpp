/*
 * Counts Java calls by method name on their way to the desktop back end, and sets up the one back
 * end a test process shares. Both overrides add to the count and then hand the call on unchanged,
 * so recording and answers work as in the base class. The first use of DesktopBackend() installs
 * it for the whole process.
 */
#include "bridge/support/desktop_bridge.h"

#include "bridge/desktop_answers.h"
#include "platform/java/java_backend.h"

namespace Zad::testing {

platform::JavaValue CountingDesktopBackend::CallStatic(const platform::JavaRef& javaClass, const std::string& method,
                                                       platform::JavaType result,
                                                       std::span<const platform::JavaValue> args) {
  // The key is the method name alone: static and instance calls of one name, in whatever class,
  // add to the same number.
  ++counts_[method];
  return DesktopJavaBackend::CallStatic(javaClass, method, result, args);
}

platform::JavaValue CountingDesktopBackend::Call(const platform::JavaRef& object, const std::string& method,
                                                 platform::JavaType result, std::span<const platform::JavaValue> args) {
  ++counts_[method];
  return DesktopJavaBackend::Call(object, method, result, args);
}

// Looks the name up without adding it, and answers 0 for a method that was not called.
int CountingDesktopBackend::Count(const std::string& method) const {
  const auto found = counts_.find(method);
  return found == counts_.end() ? 0 : found->second;
}

std::shared_ptr<CountingDesktopBackend> DesktopBackend() {
  // The lambda runs on the first call alone. Later calls get the same object, with the counts so
  // far.
  static const auto backend = [] {
    auto desktop = std::make_shared<CountingDesktopBackend>();
    desktop->RecordCalls(true);
    platform::JavaBridge::Install(desktop);
    // Now, so that a test's own answer is not replaced by the first bridge use.
    InstallDesktopAnswers();
    return desktop;
  }();
  return backend;
}

}  // namespace Zad::testing
