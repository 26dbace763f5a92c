#include "platform/java/desktop_java_backend.h"
#include "platform/java/java_class.h"
#include "platform/system/thread_annotations.h"

namespace platform {

namespace {

Mutex backendLock;
std::shared_ptr<JavaBackend>& Installed() EXCLUSIVE_LOCKS_REQUIRED(backendLock) {
  static std::shared_ptr<JavaBackend> backend;
  return backend;
}

}  // namespace

std::shared_ptr<JavaBackend> JavaBridge::Backend() {
  MutexLock lock(backendLock);
  // Created on first use under the lock, so concurrent first callers share one instance. After
  // Install(nullptr), the next call creates a new desktop back end.
  if (!Installed()) Installed() = std::make_shared<DesktopJavaBackend>();
  return Installed();
}

void JavaBridge::Install(std::shared_ptr<JavaBackend> backend) {
  MutexLock lock(backendLock);
  // Callers still holding the previous back end keep it alive through their shared_ptr.
  Installed() = std::move(backend);
}

namespace java_detail {

void ThrowResultMismatch(const std::string& method, JavaType wanted, const JavaValue& got) {
  throw JavaException(method + " returned " + JavaTypeName(JavaTypeOf(got)) + ", not " + JavaTypeName(wanted));
}

}  // namespace java_detail

}  // namespace platform
