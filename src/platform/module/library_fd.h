// Opens a shared library from a file descriptor, the way the platform allows:
// through the descriptor itself on Android, whose per-app linker namespaces
// refuse paths under /proc; by its /proc/self/fd path elsewhere.
//
// Thread-safety: as dlopen.
#pragma once

#include <string>

namespace platform {

// The handle (RTLD_NOW | RTLD_LOCAL), or null with `error` set to the loader's
// text. `name` is what the loader knows the library by. The descriptor must
// stay open while the library is loaded: elsewhere its path names the library,
// and a later library must not reuse it.
void* OpenLibraryFromFd(int fd, const std::string& name, std::string* error);

}  // namespace platform
