#include "platform/module/module_loader.h"

#include <dlfcn.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/module/elf_check.h"
#include "platform/module/metadata_registry.h"

namespace platform {
namespace {

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool ModuleLoader::LoadFromBytes(std::span<const std::uint8_t> image, std::string_view name, std::string* error) {
  if (std::string why = CheckSharedObjectImage(image); !why.empty()) {
    return Fail(error, fmt::format("module {}: {}", name, why));
  }
  std::string fdName(name.empty() ? std::string_view("module") : name);
  int fd = ::memfd_create(fdName.c_str(), MFD_CLOEXEC);
  if (fd < 0) return Fail(error, fmt::format("module {}: memfd_create: {}", name, std::strerror(errno)));
  if (!WriteAll(fd, image)) {
    int err = errno;
    ::close(fd);
    return Fail(error, fmt::format("module {}: write: {}", name, std::strerror(err)));
  }
  std::string path = fmt::format("/proc/self/fd/{}", fd);
  ::dlerror();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    ::close(fd);
    return Fail(error, fmt::format("module {}: {}", name, why ? why : "dlopen failed"));
  }
  // The dynamic loader knows the object by its path: the descriptor stays open
  // while the module is loaded, so a later module never reuses the name and is
  // taken for this one.
  auto* entry = reinterpret_cast<void (*)()>(::dlsym(handle, VARDEL_MODULE_ENTRY_NAME));
  if (!entry) {
    // Its static constructors have run already; unloading now is the least harm.
    ::dlclose(handle);
    ::close(fd);
    return Fail(error, fmt::format("module {}: no entry point {}", name, VARDEL_MODULE_ENTRY_NAME));
  }
  MetadataRegistry::Process().NoteModule(std::string(name));
  entry();
  return true;
}

}  // namespace platform
