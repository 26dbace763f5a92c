// One bridge's static handle to its Java class: opened on first use and kept
// for the life of the process; a failed open is retried by the next use.
//
//   static JavaClassHandle deviceToolClass("com.zad.android.DeviceTool");
//   deviceToolClass.Get().CallStatic("finish");
//
// Thread-safety: main thread only.
#pragma once

#include <optional>
#include <string>

#include "bridge/java_side.h"

namespace Zad {

class JavaClassHandle {
 public:
  explicit JavaClassHandle(std::string className) : className_(std::move(className)) {}

  const platform::JavaClass& Get() {
    if (!class_) class_.emplace(OpenJavaClass(className_));
    EnsureScheduler();
    return *class_;
  }

 private:
  std::string className_;
  std::optional<platform::JavaClass> class_;
};

}  // namespace Zad
