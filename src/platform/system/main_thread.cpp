#include "platform/system/main_thread.h"

#include <cstdio>
#include <cstdlib>

#include "platform/objects/application.h"

namespace platform {

void CheckMainThread(const char* function, const char* file, int line) {
  if (Application::IsMainThread()) return;
  // Not the console log: it takes locks, and the caller may hold some.
  std::fprintf(stderr, "main thread only: %s called from another thread (%s:%d)\n", function, file, line);
  std::abort();
}

}  // namespace platform
