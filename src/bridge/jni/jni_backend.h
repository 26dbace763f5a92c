// JniBackend: the Java bridge through JNI, on the process's one Java VM.
//
//   auto jni = Zad::JniBackend::StartVm(libjvmPath, {"-Djava.class.path=" + jars});  // desktop, tests
//   platform::JavaBridge::Install(jni);
//
// In an app, JNI_OnLoad (jni_on_load.cpp) attaches and installs the back end
// when the app's Java code loads the library. libjvm is opened at run time,
// so the client library loads without it.
//
// Classes are found through the class loader of the bridge's own classes,
// taken on the thread that attaches (the one loading the library, or the one
// that started the VM), so threads attached natively later find the app's
// classes too. They are found once and kept as global references; methods are looked
// up once per argument signature (through com.zad.bridge.NativeBridge, which
// also gives the result type) and cached. Every call runs in its own local
// frame, so no local reference outlives it. Texts cross as UTF-16 in both
// directions; a null String is "". Every pending Java exception is cleared and
// thrown as platform::JavaException with the exception's text. Proxies reach
// Java as com.zad.bridge.NativeProxy instances; their calls come back on Java
// threads, and nothing thrown by a proxy crosses back into Java.
//
// Thread-safety: calls from any thread (threads that are not Java threads
// are attached as daemons and detached when they end); the caches are
// guarded by one lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/java/java_backend.h"

namespace Zad {

class JniBackend : public platform::JavaBackend {
 public:
  // Creates the process's Java VM from the libjvm at `libjvmPath` with the
  // given VM options; once per process (a JVM cannot be started twice).
  // Throws platform::JavaException when libjvm or the bridge's own classes
  // cannot be loaded.
  static std::shared_ptr<JniBackend> StartVm(const std::string& libjvmPath, const std::vector<std::string>& options);
  // Uses a VM the process already runs; `javaVm` is a JavaVM*. Call it first
  // on a thread whose FindClass sees the app's classes (JNI_OnLoad's).
  static std::shared_ptr<JniBackend> Attach(void* javaVm);

  ~JniBackend() override;

  const char* Name() const override { return "jni"; }
  std::shared_ptr<platform::JavaRef> FindClass(const std::string& className) override;
  platform::JavaValue CallStatic(const platform::JavaRef& javaClass, const std::string& method,
                                 platform::JavaType result, std::span<const platform::JavaValue> args) override;
  platform::JavaValue Call(const platform::JavaRef& object, const std::string& method, platform::JavaType result,
                           std::span<const platform::JavaValue> args) override;

  struct State;

 private:
  explicit JniBackend(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace Zad
