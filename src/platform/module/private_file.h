// A file for bytes only this process reads: an anonymous memory file where the
// kernel allows one, else a file in `folder`, unlinked as soon as it is open.
// Either way no other process finds it by name and it goes with its last
// descriptor.
//
// The memory file is made through the system call itself: Android's C library
// has the wrapper only from API 30, and old kernels or a seccomp filter may
// refuse the call.
//
// Thread-safety: reentrant.
#pragma once

#include <string>

namespace platform {

struct PrivateFileOptions {
  // The fallback's folder; empty: $TMPDIR, else /tmp.
  std::string folder;
  // False skips the memory file, as on a system without one.
  bool memoryFile = true;
};

// The descriptor (close-on-exec, read-write), or -1 with `error` set.
int OpenPrivateFile(const std::string& name, const PrivateFileOptions& options, std::string* error);

}  // namespace platform
