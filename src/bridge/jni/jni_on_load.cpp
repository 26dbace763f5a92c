// The library's entry when the app's Java code loads it (System.loadLibrary):
// the JNI back end becomes the process's Java bridge. This runs on the
// loading thread, whose class lookups see the app's class loader, which the
// back end keeps for every later lookup.
#include <jni.h>

#include <exception>
#include <string>

#include "bridge/jni/jni_backend.h"
#include "platform/system/console_log.h"

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
  try {
    platform::JavaBridge::Install(Zad::JniBackend::Attach(vm));
  } catch (const std::exception& error) {
    // The app's loadLibrary then fails with this instead of later calls.
    platform::Debug::LogError(std::string("JNI_OnLoad: the Java bridge cannot attach: ") + error.what());
    return JNI_ERR;
  }
  return JNI_VERSION_1_6;
}
