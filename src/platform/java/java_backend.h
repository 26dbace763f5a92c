// JavaBackend: one way of reaching the Java side. JavaBridge holds the
// process's back end: the desktop one (no Java) unless a JNI back end was
// installed, as the Android entry point and the JVM tests do.
//
//   platform::JavaBridge::Install(jniBackend);   // before the first call
//   platform::JavaClass agent("com.zad.channel.ChannelAgent");
//
// Errors: every failing call throws JavaException.
//
// Thread-safety: Install before other threads use the bridge; calls are made
// on the main thread (JNI attaches other callers). Proxies are called on Java
// threads.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/java/java_value.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API JavaBackend {
 public:
  virtual ~JavaBackend() = default;
  // "jni" or "desktop".
  virtual const char* Name() const = 0;
  // `className` dotted ("com.zad.android.DeviceTool").
  virtual std::shared_ptr<JavaRef> FindClass(const std::string& className) = 0;
  virtual JavaValue CallStatic(const JavaRef& javaClass, const std::string& method, JavaType result,
                               std::span<const JavaValue> args) = 0;
  virtual JavaValue Call(const JavaRef& object, const std::string& method, JavaType result,
                         std::span<const JavaValue> args) = 0;
};

class VARDEL_API JavaBridge {
 public:
  // The installed back end; the desktop back end when none was installed.
  static std::shared_ptr<JavaBackend> Backend();
  static void Install(std::shared_ptr<JavaBackend> backend);
};

}  // namespace platform
