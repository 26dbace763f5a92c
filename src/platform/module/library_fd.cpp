#include "platform/module/library_fd.h"

#include <dlfcn.h>
#include <fmt/format.h>

#ifdef __ANDROID__
#include <android/dlext.h>
#endif

namespace platform {

void* OpenLibraryFromFd(int fd, const std::string& name, std::string* error) {
  ::dlerror();
#ifdef __ANDROID__
  android_dlextinfo info{};
  info.flags = ANDROID_DLEXT_USE_LIBRARY_FD;
  info.library_fd = fd;
  void* handle = ::android_dlopen_ext(name.c_str(), RTLD_NOW | RTLD_LOCAL, &info);
#else
  (void)name;
  void* handle = ::dlopen(fmt::format("/proc/self/fd/{}", fd).c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  if (!handle && error) {
    const char* why = ::dlerror();
    *error = why ? why : "dlopen failed";
  }
  return handle;
}

}  // namespace platform
