// The desktop Java back end of a test binary: installed once, recording every
// call. A test takes the calls an operation made with TakeCalls(); Count()
// counts calls of one method over the whole process.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/java/desktop_java_backend.h"

namespace Zad::testing {

class CountingDesktopBackend : public platform::DesktopJavaBackend {
 public:
  platform::JavaValue CallStatic(const platform::JavaRef& javaClass, const std::string& method,
                                 platform::JavaType result, std::span<const platform::JavaValue> args) override;
  platform::JavaValue Call(const platform::JavaRef& object, const std::string& method, platform::JavaType result,
                           std::span<const platform::JavaValue> args) override;
  int Count(const std::string& method) const;

 private:
  std::map<std::string, int> counts_;
};

std::shared_ptr<CountingDesktopBackend> DesktopBackend();

}  // namespace Zad::testing
