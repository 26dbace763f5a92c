/*
 * Runs Java methods over JNI and lets Java call back into C++ proxies. CallStatic and Call lead to
 * State::Invoke, which builds a key from class, method and argument types, has Lookup resolve it,
 * converts the arguments, makes the call and converts the result. In the other direction NewProxy
 * gives Java a handle, which InvokeNative turns back into the C++ object. Attach or StartVm has to
 * come first, because they set theVm and known, which the helpers rely on. A Java exception raised
 * by a call is cleared and rethrown as JavaException.
 */
#include "bridge/jni/jni_backend.h"

#include <dlfcn.h>
#include <jni.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include "platform/java/java_proxy.h"
#include "platform/system/console_log.h"
#include "platform/system/thread_annotations.h"
#include "util/text_encoding.h"

namespace Zad {

using platform::JavaException;
using platform::JavaProxy;
using platform::JavaType;
using platform::JavaValue;

namespace {

// The newest version both Android's runtime and the desktop JVM accept; the
// bridge uses nothing added later.
constexpr jint kJniVersion = JNI_VERSION_1_6;

// Null until Attach stores the VM; afterwards it is read from any thread that uses the bridge.
JavaVM* theVm = nullptr;

// Detaches a thread this bridge attached, when the thread ends.
struct Detacher {
  // Set only by Env, after it attached the thread itself. Threads that Java started, or that were
  // attached elsewhere, are not ours to detach.
  bool attached = false;
  ~Detacher() {
    if (attached && theVm) theVm->DetachCurrentThread();
  }
};

// The environment of a thread that is already attached, otherwise null. It neither attaches nor
// throws, which is what a destructor needs.
JNIEnv* EnvOrNull() {
  JNIEnv* env = nullptr;
  if (!theVm || theVm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion) != JNI_OK) return nullptr;
  return env;
}

// The calling thread's environment, attaching the thread on first use. A JNIEnv is valid only on
// its own thread, so the cache is thread_local and the pointer must not be handed to another
// thread.
JNIEnv* Env() {
  thread_local JNIEnv* cached = nullptr;
  if (cached) return cached;
  if (!theVm) throw JavaException("no Java VM in this process");
  JNIEnv* env = nullptr;
  const jint rc = theVm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
  if (rc == JNI_EDETACHED) {
    // Attached as a daemon, so that the thread does not hold up a shutdown of the VM.
    if (theVm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
      throw JavaException("this thread cannot be attached to the Java VM");
    }
    // Constructed only on threads that get here; its destructor runs when the thread ends. A
    // thread that exits while still attached is an error for the VM.
    thread_local Detacher detacher;
    detacher.attached = true;
  } else if (rc != JNI_OK) {
    throw JavaException("the Java VM does not offer JNI 1.6");
  }
  cached = env;
  return env;
}

// Pops every local reference made since it was pushed, on every way out.
class LocalFrame {
 public:
  LocalFrame(JNIEnv* env, jint capacity) : env_(env) {
    if (env_->PushLocalFrame(capacity) != 0) {
      // A failed push leaves an OutOfMemoryError pending, which would break the next JNI call. The
      // destructor does not run after this throw, so there is no pop without a push.
      env_->ExceptionClear();
      throw JavaException("out of JNI local references");
    }
  }
  // Allowed even with a Java exception pending. Whatever must outlive the frame has to be a C++
  // value or a global reference by now.
  ~LocalFrame() { env_->PopLocalFrame(nullptr); }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;

 private:
  JNIEnv* env_;
};

// A null string becomes an empty one, so callers that need to tell them apart must test first. The
// text is copied out as UTF-16 units, because JNI's own UTF functions use a modified UTF-8 that
// differs for zero characters and those beyond U+FFFF.
std::string ToUtf8(JNIEnv* env, jstring text) {
  if (!text) return {};
  const jsize length = env->GetStringLength(text);
  std::u16string units(static_cast<std::size_t>(length), u'\0');
  env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
  return VardelEngine::TextEncoding::FromUtf16(units);
}

// Classes and methods the bridge itself uses, found once per process.
struct Known {
  jclass object, string, boolean, integer, longBox, floatBox, doubleBox, classClass;
  jmethodID toString, booleanValue, intValue, longValue, floatValue, doubleValue, className, forName;
  jclass nativeBridge, nativeProxy;
  jmethodID signature, createProxy;
  // The loader of the app's classes. A natively attached thread's FindClass
  // sees only the system class loader, which on Android knows none of them.
  jobject appLoader;
};
// Published by LoadKnown only when complete. While it is null, ThrowPending cannot ask an
// exception for its text.
Known* known = nullptr;

std::string ThrowableText(JNIEnv* env, jthrowable error) {
  auto text = static_cast<jstring>(env->CallObjectMethod(error, known->toString));
  // toString is Java code and may throw as well. That second exception is cleared here, or it
  // would stay pending behind the one being reported.
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return "(its text could not be read)";
  }
  std::string result = ToUtf8(env, text);
  env->DeleteLocalRef(text);
  return result;
}

// A pending Java exception, cleared and thrown as the bridge's one error type
// with `what` (and `member`, when given, after a dot) in front of its text.
[[noreturn]] void ThrowPending(JNIEnv* env, std::string_view what, std::string_view member) {
  // The reference is taken before clearing, and the clearing comes before toString, since JNI
  // forbids calling a method while an exception is pending.
  jthrowable error = env->ExceptionOccurred();
  env->ExceptionClear();
  std::string text(what);
  // For example, "com.zad.android.DeviceTool" and "finish" give
  // "com.zad.android.DeviceTool.finish: " followed by the exception's own text.
  if (!member.empty()) text.append(1, '.').append(member);
  text += ": ";
  text += known ? ThrowableText(env, error) : std::string("Java exception");
  env->DeleteLocalRef(error);
  throw JavaException(text);
}

// Needed after each JNI call that can throw and before the next ordinary one; a result read before
// this check may be meaningless.
void ThrowIfPending(JNIEnv* env, std::string_view what, std::string_view member = {}) {
  if (env->ExceptionCheck()) ThrowPending(env, what, member);
}

jstring NewJavaString(JNIEnv* env, std::string_view text) {
  // Short ASCII texts, the common case, are their own UTF-16 units: widen
  // them on the stack. Everything else goes through the text encoding.
  std::array<jchar, 256> ascii;
  jstring result = nullptr;
  // Exactly 256 characters still fit. The cast to unsigned matters where char is signed: the byte
  // 0xC3 would be negative there and pass as ASCII.
  if (text.size() <= ascii.size() &&
      std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::copy(text.begin(), text.end(), ascii.begin());
    result = env->NewString(ascii.data(), static_cast<jsize>(text.size()));
  } else {
    const std::u16string units = VardelEngine::TextEncoding::ToUtf16(text);
    result = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
  }
  ThrowIfPending(env, "text for Java");
  return result;
}

// For error messages only: "Ljava/lang/String;" becomes "Ljava.lang.String;".
std::string Dotted(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '.';
  }
  return name;
}

// Turns "com.zad.android.DeviceTool" into "com/zad/android/DeviceTool", the form that FindClass
// and type descriptors use.
std::string Slashed(std::string name) {
  for (char& c : name) {
    if (c == '.') c = '/';
  }
  return name;
}

// Holds global references, so it may outlive the call that made it and be used on other threads.
// For a class from FindClass both fields are the same reference; for an object from WrapObject
// they are two.
class JniRef : public platform::JavaRef {
 public:
  // `object` and `type` are global references this ref owns.
  JniRef(std::string className, jobject object, jclass type)
      : JavaRef(std::move(className)), object_(object), type_(type) {}
  // Uses EnvOrNull because Env may attach the thread or throw.
  ~JniRef() override {
    if (JNIEnv* env = EnvOrNull()) {
      env->DeleteGlobalRef(object_);
      // A class ref holds one reference in both fields, which must be deleted once only.
      if (type_ != object_) env->DeleteGlobalRef(type_);
    }
  }
  jobject object() const { return object_; }
  jclass type() const { return type_; }

 private:
  jobject object_;
  jclass type_;
};

// `local` must not be null. Name and type are those of the object's actual class, not of the
// declared result: an ArrayList returned by a method declared to return List is named
// "java.util.ArrayList", and later calls on it look up methods there.
std::shared_ptr<JniRef> WrapObject(JNIEnv* env, jobject local) {
  jclass type = env->GetObjectClass(local);
  auto name = static_cast<jstring>(env->CallObjectMethod(type, known->className));
  ThrowIfPending(env, "class of a Java object");
  return std::make_shared<JniRef>(ToUtf8(env, name), env->NewGlobalRef(local),
                                  static_cast<jclass>(env->NewGlobalRef(type)));
}

// Unpacks the boxed arguments Java passes to a proxy. Null becomes monostate. Boxes not listed
// here, such as Short or Character, arrive as object refs like any other object.
JavaValue FromBoxed(JNIEnv* env, jobject value) {
  if (!value) return std::monostate{};
  if (env->IsInstanceOf(value, known->string)) return ToUtf8(env, static_cast<jstring>(value));
  if (env->IsInstanceOf(value, known->boolean)) return env->CallBooleanMethod(value, known->booleanValue) == JNI_TRUE;
  if (env->IsInstanceOf(value, known->integer))
    return static_cast<std::int32_t>(env->CallIntMethod(value, known->intValue));
  if (env->IsInstanceOf(value, known->longBox))
    return static_cast<std::int64_t>(env->CallLongMethod(value, known->longValue));
  if (env->IsInstanceOf(value, known->floatBox))
    return static_cast<float>(env->CallFloatMethod(value, known->floatValue));
  if (env->IsInstanceOf(value, known->doubleBox))
    return static_cast<double>(env->CallDoubleMethod(value, known->doubleValue));
  return std::shared_ptr<platform::JavaRef>(WrapObject(env, value));
}

// Java's entry into a C++ proxy; `handle` is the holder made by NewProxy. The method returns
// nothing to Java, so failures end up in the log only.
void JNICALL InvokeNative(JNIEnv* env, jclass, jlong handle, jstring method, jobjectArray args) {
  // No C++ exception may unwind through the Java frames that called this function, so all are
  // stopped here.
  try {
    const auto& proxy = *reinterpret_cast<std::shared_ptr<JavaProxy>*>(handle);
    const std::string name = ToUtf8(env, method);
    std::vector<JavaValue> values;
    const jsize count = args ? env->GetArrayLength(args) : 0;
    values.reserve(static_cast<std::size_t>(count));
    for (jsize i = 0; i < count; ++i) {
      jobject element = env->GetObjectArrayElement(args, i);
      values.push_back(FromBoxed(env, element));
      // Dropped per element, so that a long argument list does not fill the local reference table
      // before the method returns.
      env->DeleteLocalRef(element);
    }
    proxy->Invoke(name, values);
  } catch (const std::exception& error) {
    platform::Debug::LogError(std::string("native proxy call failed: ") + error.what());
  } catch (...) {
    platform::Debug::LogError("native proxy call failed with an unknown error");
  }
  // An exception still pending on return would be thrown in the Java caller.
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    platform::Debug::LogError("native proxy call left a Java exception; cleared");
  }
}

// Gives up Java's share of the proxy. If it was the last one, the C++ object is destroyed on
// whichever thread Java calls this from.
void JNICALL ReleaseProxy(JNIEnv*, jclass, jlong handle) {
  delete reinterpret_cast<std::shared_ptr<JavaProxy>*>(handle);
}

// Takes a slashed name. The global reference also keeps the class loaded, and method ids are valid
// only as long as it is.
jclass GlobalClass(JNIEnv* env, const char* name) {
  jclass local = env->FindClass(name);
  ThrowIfPending(env, std::string("class ") + name);
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return global;
}

jmethodID Method(JNIEnv* env, jclass type, const char* name, const char* signature, bool isStatic = false) {
  jmethodID id = isStatic ? env->GetStaticMethodID(type, name, signature) : env->GetMethodID(type, name, signature);
  ThrowIfPending(env, std::string("method ") + name);
  return id;
}

// Fills the table once. Any failure throws before `known` is set, so a later Attach starts over.
// The order inside matters: classes come before their methods, and NativeBridge before the loader
// that is read from it.
void LoadKnown(JNIEnv* env) {
  if (known) return;
  auto k = std::make_unique<Known>();
  k->object = GlobalClass(env, "java/lang/Object");
  k->string = GlobalClass(env, "java/lang/String");
  k->boolean = GlobalClass(env, "java/lang/Boolean");
  k->integer = GlobalClass(env, "java/lang/Integer");
  k->longBox = GlobalClass(env, "java/lang/Long");
  k->floatBox = GlobalClass(env, "java/lang/Float");
  k->doubleBox = GlobalClass(env, "java/lang/Double");
  k->classClass = GlobalClass(env, "java/lang/Class");
  k->toString = Method(env, k->object, "toString", "()Ljava/lang/String;");
  k->booleanValue = Method(env, k->boolean, "booleanValue", "()Z");
  k->intValue = Method(env, k->integer, "intValue", "()I");
  k->longValue = Method(env, k->longBox, "longValue", "()J");
  k->floatValue = Method(env, k->floatBox, "floatValue", "()F");
  k->doubleValue = Method(env, k->doubleBox, "doubleValue", "()D");
  k->className = Method(env, k->classClass, "getName", "()Ljava/lang/String;");
  k->forName =
      Method(env, k->classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;", true);
  // Found here by the thread that loads the library (JNI_OnLoad) or created
  // the VM, whose FindClass still sees the app's loader.
  k->nativeBridge = GlobalClass(env, "com/zad/bridge/NativeBridge");
  const jmethodID loaderOf = Method(env, k->classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
  jobject loader = env->CallObjectMethod(k->nativeBridge, loaderOf);
  ThrowIfPending(env, "class loader of com.zad.bridge.NativeBridge");
  // getClassLoader returns null for the bootstrap loader; AppClass then falls back to FindClass.
  k->appLoader = loader ? env->NewGlobalRef(loader) : nullptr;
  env->DeleteLocalRef(loader);
  k->signature = Method(env, k->nativeBridge, "signature",
                        "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;Z)Ljava/lang/String;", true);
  k->nativeProxy = GlobalClass(env, "com/zad/bridge/NativeProxy");
  k->createProxy = Method(env, k->nativeProxy, "create", "(Ljava/lang/String;J)Ljava/lang/Object;", true);
  const JNINativeMethod natives[] = {
      {const_cast<char*>("invokeNative"), const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)V"),
       reinterpret_cast<void*>(&InvokeNative)},
      {const_cast<char*>("release"), const_cast<char*>("(J)V"), reinterpret_cast<void*>(&ReleaseProxy)},
  };
  // Has to happen before Java can call a proxy, since its native methods have no body until then.
  env->RegisterNatives(k->nativeProxy, natives, 2);
  ThrowIfPending(env, "native methods of com.zad.bridge.NativeProxy");
  known = k.release();  // process-wide, like the VM
}

// A class by its dotted name through the app's loader, on any thread.
jclass AppClass(JNIEnv* env, const std::string& className) {
  // The two ways want different spellings: FindClass takes slashes, Class.forName takes dots.
  if (!known->appLoader) {
    jclass local = env->FindClass(Slashed(className).c_str());
    ThrowIfPending(env, "class " + className);
    return local;
  }
  jstring name = NewJavaString(env, className);
  auto local = static_cast<jclass>(
      env->CallStaticObjectMethod(known->classClass, known->forName, name, JNI_TRUE, known->appLoader));
  // Deleted before the check because the check may throw; JNI allows DeleteLocalRef while an
  // exception is pending.
  env->DeleteLocalRef(name);
  ThrowIfPending(env, "class " + className);
  return local;
}

// Appends the JNI descriptor of the argument's type.
void AppendDescriptor(std::string& out, const JavaValue& value) {
  switch (platform::JavaTypeOf(value)) {
    case JavaType::Boolean:
      out += 'Z';
      return;
    case JavaType::Int:
      out += 'I';
      return;
    case JavaType::Long:
      out += 'J';
      return;
    case JavaType::Float:
      out += 'F';
      return;
    case JavaType::Double:
      out += 'D';
      return;
    case JavaType::String:
      out += "Ljava/lang/String;";
      return;
    case JavaType::Void:
      // Without a type there is no descriptor to find a method by, so null cannot be passed as an
      // argument.
      throw JavaException("a null argument has no Java type");
    case JavaType::Object:
      break;
  }
  std::string name;
  // A proxy counts as its interface, an object as its actual class.
  if (const auto* proxy = std::get_if<std::shared_ptr<JavaProxy>>(&value)) {
    if (!*proxy) throw JavaException("a null proxy argument");
    name = (*proxy)->interfaceName();
  } else {
    const auto& ref = std::get<std::shared_ptr<platform::JavaRef>>(value);
    if (!ref) throw JavaException("a null object argument");
    name = ref->className();
  }
  out += 'L';
  out.append(Slashed(std::move(name)));
  out += ';';
}

// Each call makes a new Java object with its own holder, even for a proxy passed before. The
// holder is a shared_ptr on the heap, so the C++ object lives at least as long as Java can call
// it.
jobject NewProxy(JNIEnv* env, const std::shared_ptr<JavaProxy>& proxy) {
  jstring interfaceName = NewJavaString(env, proxy->interfaceName());
  // Owned by the Java proxy from here on: released by its cleaner, or by
  // create itself when it fails.
  auto* holder = new std::shared_ptr<JavaProxy>(proxy);
  jobject result = env->CallStaticObjectMethod(known->nativeProxy, known->createProxy, interfaceName,
                                               static_cast<jlong>(reinterpret_cast<std::intptr_t>(holder)));
  ThrowIfPending(env, "proxy for " + proxy->interfaceName());
  return result;
}

// Strings and proxies become new local references, which the LocalFrame in Invoke frees. An object
// argument lends the global reference of its ref, so the ref must stay alive during the call.
jvalue ToJvalue(JNIEnv* env, const JavaValue& value) {
  jvalue out{};
  if (const auto* b = std::get_if<bool>(&value)) {
    out.z = *b ? JNI_TRUE : JNI_FALSE;
  } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
    out.i = *i;
  } else if (const auto* j = std::get_if<std::int64_t>(&value)) {
    out.j = *j;
  } else if (const auto* f = std::get_if<float>(&value)) {
    out.f = *f;
  } else if (const auto* d = std::get_if<double>(&value)) {
    out.d = *d;
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    out.l = NewJavaString(env, *s);
  } else if (const auto* p = std::get_if<std::shared_ptr<JavaProxy>>(&value)) {
    out.l = NewProxy(env, *p);
  } else if (const auto* r = std::get_if<std::shared_ptr<platform::JavaRef>>(&value)) {
    // The cast also stops refs made by another back end, whose contents are no JNI references.
    const auto* ref = dynamic_cast<const JniRef*>(r->get());
    if (!ref) throw JavaException("an object of another Java back end");
    out.l = ref->object();
  }
  return out;
}

// Types must match exactly, with no widening: a method returning "I" does not satisfy a wanted
// Long. Void accepts any result, since it will be dropped. Strings and other objects are kept
// apart, so a method declared to return Object cannot be read as String.
bool ResultFits(const std::string& descriptor, JavaType wanted) {
  switch (wanted) {
    case JavaType::Void:
      return true;
    case JavaType::Boolean:
      return descriptor == "Z";
    case JavaType::Int:
      return descriptor == "I";
    case JavaType::Long:
      return descriptor == "J";
    case JavaType::Float:
      return descriptor == "F";
    case JavaType::Double:
      return descriptor == "D";
    case JavaType::String:
      return descriptor == "Ljava/lang/String;";
    case JavaType::Object:
      return (descriptor[0] == 'L' || descriptor[0] == '[') && descriptor != "Ljava/lang/String;";
  }
  return false;
}

}  // namespace

// The caches behind the public calls. Entries are never removed, and the class refs keep their
// classes loaded.
struct JniBackend::State {
  struct MethodInfo {
    jmethodID id;
    std::string result;  // descriptor of the result type
  };
  platform::Mutex lock;
  std::unordered_map<std::string, std::shared_ptr<JniRef>> classes GUARDED_BY(lock);
  std::unordered_map<std::string, MethodInfo> methods GUARDED_BY(lock);

  // `key` is class, ':' (static) or '.', method, '(' and the parameter
  // descriptors, which start at `parametersAt`.
  MethodInfo Lookup(JNIEnv* env, const std::string& key, std::size_t parametersAt, jclass type,
                    const std::string& className, const std::string& method, bool isStatic) {
    {
      // Held only for the search. Resolving runs Java code, which should not happen under the
      // lock; two threads may therefore resolve the same key, with equal results.
      platform::MutexLock guard(lock);
      if (auto found = methods.find(key); found != methods.end()) return found->second;
    }
    const std::string parameters = key.substr(parametersAt);
    jstring name = NewJavaString(env, method);
    jstring params = NewJavaString(env, parameters);
    // Java picks the method that fits the argument types and returns its real descriptor, because
    // GetMethodID needs the declared types and not those of the arguments.
    auto signature = static_cast<jstring>(env->CallStaticObjectMethod(known->nativeBridge, known->signature, type, name,
                                                                      params, isStatic ? JNI_TRUE : JNI_FALSE));
    ThrowIfPending(env, className, method);
    const std::string text = ToUtf8(env, signature);
    jmethodID id = isStatic ? env->GetStaticMethodID(type, method.c_str(), text.c_str())
                            : env->GetMethodID(type, method.c_str(), text.c_str());
    ThrowIfPending(env, className, method);
    // From "(I)Ljava/lang/String;" the ')' is at 2, so the result type starts at 3:
    // "Ljava/lang/String;".
    MethodInfo info{id, text.substr(text.find(')') + 1)};
    platform::MutexLock guard(lock);
    // If another thread was faster, its entry stays and this one is discarded.
    methods.emplace(key, info);
    return info;
  }

  // `target` is null for static calls. The result type is checked before the arguments are
  // converted, so a mismatch throws without the Java method having run.
  JavaValue Invoke(jobject target, jclass type, const std::string& className, const std::string& method,
                   JavaType wanted, std::span<const JavaValue> args, bool isStatic) {
    JNIEnv* env = Env();
    // Room for the arguments plus the lookup and the result. On a natively attached thread no
    // return to Java would free these references, so the frame has to.
    LocalFrame frame(env, static_cast<jint>(args.size()) + 16);
    // Reused, so a cached call allocates no key.
    thread_local std::string key;
    key.clear();
    // For a static finish of com.zad.android.DeviceTool this gives
    // "com.zad.android.DeviceTool:finish(", so parametersAt is 34; an int argument then adds "I".
    key.append(className).append(1, isStatic ? ':' : '.').append(method).append(1, '(');
    const std::size_t parametersAt = key.size();
    for (const auto& arg : args) AppendDescriptor(key, arg);
    // A copy, and the last use of `key`: the Java method may call a proxy that comes back into
    // Invoke on this thread and overwrites it.
    const MethodInfo info = Lookup(env, key, parametersAt, type, className, method, isStatic);
    if (!ResultFits(info.result, wanted)) {
      throw JavaException(className + "." + method + " returns " + Dotted(info.result) + ", not " +
                          platform::JavaTypeName(wanted));
    }
    // Most calls have a few arguments: no allocation for those.
    std::array<jvalue, 8> few{};
    // Eight arguments still use `few`; nine allocate.
    std::vector<jvalue> many(args.size() > few.size() ? args.size() : 0);
    jvalue* a = many.empty() ? few.data() : many.data();
    for (std::size_t i = 0; i < args.size(); ++i) a[i] = ToJvalue(env, args[i]);
    JavaValue result;
    // JNI has a separate call function for each kind of result, chosen here by the first letter of
    // the declared type, not by `wanted`.
    switch (info.result[0]) {
      case 'V':
        isStatic ? env->CallStaticVoidMethodA(type, info.id, a) : env->CallVoidMethodA(target, info.id, a);
        break;
      case 'Z':
        result = (isStatic ? env->CallStaticBooleanMethodA(type, info.id, a)
                           : env->CallBooleanMethodA(target, info.id, a)) == JNI_TRUE;
        break;
      case 'I':
        result = static_cast<std::int32_t>(isStatic ? env->CallStaticIntMethodA(type, info.id, a)
                                                    : env->CallIntMethodA(target, info.id, a));
        break;
      case 'J':
        result = static_cast<std::int64_t>(isStatic ? env->CallStaticLongMethodA(type, info.id, a)
                                                    : env->CallLongMethodA(target, info.id, a));
        break;
      case 'F':
        result = static_cast<float>(isStatic ? env->CallStaticFloatMethodA(type, info.id, a)
                                             : env->CallFloatMethodA(target, info.id, a));
        break;
      case 'D':
        result = static_cast<double>(isStatic ? env->CallStaticDoubleMethodA(type, info.id, a)
                                              : env->CallDoubleMethodA(target, info.id, a));
        break;
      case 'L':
      case '[': {
        jobject object =
            isStatic ? env->CallStaticObjectMethodA(type, info.id, a) : env->CallObjectMethodA(target, info.id, a);
        // Checked here already, because the object is converted before the common check below.
        ThrowIfPending(env, className, method);
        // A null result stays monostate, so a null String is not turned into an empty one.
        if (!object) break;
        if (info.result == "Ljava/lang/String;") {
          result = ToUtf8(env, static_cast<jstring>(object));
        } else {
          result = std::shared_ptr<platform::JavaRef>(WrapObject(env, object));
        }
        break;
      }
      default:
        // Reached by types such as byte or short when the caller wants Void, which ResultFits lets
        // through; the method is not called.
        throw JavaException(className + "." + method + " returns " + info.result + ", which the bridge does not carry");
    }
    ThrowIfPending(env, className, method);
    // Drops a value the caller did not ask for, such as the int of a method called for its effect.
    if (wanted == JavaType::Void) return std::monostate{};
    return result;
  }
};

JniBackend::JniBackend(std::unique_ptr<State> state) : state_(std::move(state)) {}
JniBackend::~JniBackend() = default;

// One back end per process: later calls return the first one and ignore their argument.
std::shared_ptr<JniBackend> JniBackend::Attach(void* javaVm) {
  static platform::Mutex startLock;
  static std::shared_ptr<JniBackend> backend;  // guarded by startLock
  platform::MutexLock guard(startLock);
  if (backend) return backend;
  // Must precede Env, which reads it. If LoadKnown throws, `backend` stays empty and the next call
  // tries again.
  theVm = static_cast<JavaVM*>(javaVm);
  LoadKnown(Env());
  backend = std::shared_ptr<JniBackend>(new JniBackend(std::make_unique<State>()));
  return backend;
}

std::shared_ptr<JniBackend> JniBackend::StartVm(const std::string& libjvmPath,
                                                const std::vector<std::string>& options) {
  // With a VM already known, the path and the options have no effect.
  if (theVm) return Attach(theVm);
  void* library = dlopen(libjvmPath.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!library) throw JavaException("cannot open " + libjvmPath + ": " + dlerror());
  using CreateVm = jint (*)(JavaVM**, void**, void*);
  auto create = reinterpret_cast<CreateVm>(dlsym(library, "JNI_CreateJavaVM"));
  if (!create) throw JavaException(libjvmPath + " has no JNI_CreateJavaVM");
  std::vector<JavaVMOption> vmOptions;
  vmOptions.reserve(options.size());
  // The entries point into the caller's strings, which therefore have to stay unchanged until the
  // VM is created.
  for (const auto& option : options) vmOptions.push_back(JavaVMOption{const_cast<char*>(option.c_str()), nullptr});
  JavaVMInitArgs arguments{};
  arguments.version = kJniVersion;
  arguments.nOptions = static_cast<jint>(vmOptions.size());
  arguments.options = vmOptions.data();
  // An option the VM does not know makes the start fail instead of being skipped.
  arguments.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  const jint rc = create(&vm, reinterpret_cast<void**>(&env), &arguments);
  if (rc != JNI_OK) throw JavaException("the Java VM did not start (JNI error " + std::to_string(rc) + ")");
  // Creating the VM also attached this thread, so Env finds it attached and sets up no Detacher.
  return Attach(vm);
}

// Loading happens outside the lock, since it may run the class's static initialiser. A failed load
// is not cached, so the next call tries again.
std::shared_ptr<platform::JavaRef> JniBackend::FindClass(const std::string& className) {
  {
    platform::MutexLock guard(state_->lock);
    if (auto found = state_->classes.find(className); found != state_->classes.end()) return found->second;
  }
  JNIEnv* env = Env();
  jclass local = AppClass(env, className);
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  auto ref = std::make_shared<JniRef>(className, global, global);
  platform::MutexLock guard(state_->lock);
  // When two threads loaded the same class, both get the ref stored first; the other ref frees its
  // global reference.
  return state_->classes.emplace(className, ref).first->second;
}

namespace {

// Guards the casts to JNI handles: a ref of another back end is refused by name instead of being
// read as a JniRef.
const JniRef& OwnRef(const platform::JavaRef& ref) {
  const auto* own = dynamic_cast<const JniRef*>(&ref);
  if (!own) throw JavaException(ref.className() + " belongs to another Java back end");
  return *own;
}

}  // namespace

JavaValue JniBackend::CallStatic(const platform::JavaRef& javaClass, const std::string& method, JavaType result,
                                 std::span<const JavaValue> args) {
  const JniRef& ref = OwnRef(javaClass);
  return state_->Invoke(nullptr, ref.type(), ref.className(), method, result, args, true);
}

JavaValue JniBackend::Call(const platform::JavaRef& object, const std::string& method, JavaType result,
                           std::span<const JavaValue> args) {
  const JniRef& ref = OwnRef(object);
  // Methods are looked up on the type stored in the ref, the object's actual class, so methods its
  // declared type lacks can be called too.
  return state_->Invoke(ref.object(), ref.type(), ref.className(), method, result, args, false);
}

}  // namespace Zad
