#include "platform/module/private_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <linux/memfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

int OpenMemoryFile(const std::string& name) {
#ifdef SYS_memfd_create
  return static_cast<int>(::syscall(SYS_memfd_create, name.c_str(), MFD_CLOEXEC));
#else
  (void)name;
  errno = ENOSYS;
  return -1;
#endif
}

std::string FallbackFolder(const std::string& folder) {
  if (!folder.empty()) return folder;
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

int OpenPrivateFile(const std::string& name, const PrivateFileOptions& options, std::string* error) {
  std::string memoryError = "skipped";
  if (options.memoryFile) {
    const int fd = OpenMemoryFile(name);
    if (fd >= 0) return fd;
    memoryError = std::strerror(errno);
  }
  std::string path = FallbackFolder(options.folder);
  if (path.back() != '/') path.push_back('/');
  path += ".module-XXXXXX";
  // mkostemp creates the file 0600 and fails rather than open one that exists.
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = fmt::format("memory file: {}; file in {}: {}", memoryError, path, std::strerror(errno));
    return -1;
  }
  ::unlink(path.c_str());
  return fd;
}

}  // namespace platform
