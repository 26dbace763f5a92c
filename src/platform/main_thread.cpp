#include "platform/main_thread.h"

#include <cstdio>
#include <cstdlib>

#include "platform/application.h"

namespace platform {

void CheckMainThread(const std::source_location& where) {
  if (Application::IsMainThread()) return;
  // Not the console log: it takes locks, and the caller may hold some.
  std::fprintf(stderr, "main thread only: %s called from another thread (%s:%u)\n", where.function_name(),
               where.file_name(), static_cast<unsigned>(where.line()));
  std::abort();
}

}  // namespace platform
