// JNI_OnLoad as an app meets it: the app's classes (the bridge's jars) sit
// behind a class loader of their own instead of on the class path, and Java
// code loads the native library, which runs JNI_OnLoad. A natively attached
// thread's FindClass sees only the system class loader, as on Android, so
// the bridge must find them through the loader it kept.
//
// Linked to the shared library, so the library the JVM loads is the one
// this test calls into.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/java/java_backend.h"
#include "platform/java/java_class.h"

namespace {

// A JVM without the bridge's classes on its class path.
JNIEnv* StartBareVm(JavaVM** vm) {
  void* library = dlopen(VARDEL_LIBJVM, RTLD_NOW | RTLD_GLOBAL);
  if (!library) return nullptr;
  using CreateVm = jint (*)(JavaVM**, void**, void*);
  auto create = reinterpret_cast<CreateVm>(dlsym(library, "JNI_CreateJavaVM"));
  if (!create) return nullptr;
  std::string reduced = "-Xrs";
  std::string allowSignals = "-XX:+AllowUserSignalHandlers";
  JavaVMOption options[] = {{reduced.data(), nullptr}, {allowSignals.data(), nullptr}};
  JavaVMInitArgs arguments{};
  arguments.version = JNI_VERSION_1_6;
  arguments.nOptions = 2;
  arguments.options = options;
  JNIEnv* env = nullptr;
  if (create(vm, reinterpret_cast<void**>(&env), &arguments) != JNI_OK) return nullptr;
  return env;
}

// new URLClassLoader(new URL[] {new File(jar).toURI().toURL(), ...})
jobject UrlClassLoader(JNIEnv* env, const std::vector<std::string>& jars) {
  jclass file = env->FindClass("java/io/File");
  jclass uri = env->FindClass("java/net/URI");
  jclass url = env->FindClass("java/net/URL");
  jclass loaderClass = env->FindClass("java/net/URLClassLoader");
  jmethodID newFile = env->GetMethodID(file, "<init>", "(Ljava/lang/String;)V");
  jmethodID toUri = env->GetMethodID(file, "toURI", "()Ljava/net/URI;");
  jmethodID toUrl = env->GetMethodID(uri, "toURL", "()Ljava/net/URL;");
  jmethodID newLoader = env->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;)V");
  jobjectArray urls = env->NewObjectArray(static_cast<jsize>(jars.size()), url, nullptr);
  for (std::size_t i = 0; i < jars.size(); ++i) {
    jobject path = env->NewObject(file, newFile, env->NewStringUTF(jars[i].c_str()));
    env->SetObjectArrayElement(urls, static_cast<jsize>(i),
                               env->CallObjectMethod(env->CallObjectMethod(path, toUri), toUrl));
  }
  jobject loader = env->NewObject(loaderClass, newLoader, urls);
  return env->ExceptionCheck() ? nullptr : loader;
}

// com.zad.testing.LibraryLoader.load(path), loaded through `loader`.
bool LoadThrough(JNIEnv* env, jobject loader, const std::string& path) {
  jclass loaderClass = env->GetObjectClass(loader);
  jmethodID loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
  auto type =
      static_cast<jclass>(env->CallObjectMethod(loader, loadClass, env->NewStringUTF("com.zad.testing.LibraryLoader")));
  if (env->ExceptionCheck()) return false;
  jmethodID load = env->GetStaticMethodID(type, "load", "(Ljava/lang/String;)V");
  env->CallStaticVoidMethod(type, load, env->NewStringUTF(path.c_str()));
  if (!env->ExceptionCheck()) return true;
  env->ExceptionDescribe();
  env->ExceptionClear();
  return false;
}

TEST(JniOnLoadTest, LoadingTheLibraryAttachesTheBridgeAndNativeThreadsFindAppClasses) {
  JavaVM* vm = nullptr;
  JNIEnv* env = StartBareVm(&vm);
  ASSERT_TRUE(env);
  jobject loader = UrlClassLoader(env, {VARDEL_JAVA_JAR, VARDEL_JAVA_TEST_JAR});
  ASSERT_TRUE(loader);
  EXPECT_STREQ(platform::JavaBridge::Backend()->Name(), "desktop");

  ASSERT_TRUE(LoadThrough(env, loader, VARDEL_LIBRARY));
  EXPECT_STREQ(platform::JavaBridge::Backend()->Name(), "jni");

  // What the bridge has to get around: on a natively attached thread a
  // plain FindClass fails.
  bool plainLookupFound = true;
  std::thread([&] {
    JNIEnv* native = nullptr;
    ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&native), nullptr), JNI_OK);
    plainLookupFound = native->FindClass("com/zad/testing/Probe") != nullptr;
    native->ExceptionClear();
    vm->DetachCurrentThread();
  }).join();
  EXPECT_FALSE(plainLookupFound);

  // The first lookups of these classes happen on a native thread.
  std::string echoed, version, failure;
  std::thread([&] {
    try {
      echoed = platform::JavaClass("com.zad.testing.Probe").CallStatic<std::string>("echo", std::string("回声"));
      version = platform::JavaClass("com.zad.android.DeviceTool").CallStatic<std::string>("getVersion");
    } catch (const platform::JavaException& error) {
      failure = error.what();
    }
  }).join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(echoed, "回声");
  EXPECT_EQ(version, "1.0.0");
  EXPECT_THROW(platform::JavaClass("com.zad.testing.Missing").CallStatic<std::string>("echo", std::string("x")),
               platform::JavaException);
}

}  // namespace
