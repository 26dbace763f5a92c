#include "platform/module/module_loader.h"

#include <dlfcn.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/module/elf_check.h"
#include "platform/module/library_fd.h"
#include "platform/module/metadata_registry.h"
#include "platform/module/private_file.h"
#include "platform/objects/application.h"
#include "platform/system/main_thread.h"

namespace platform {
namespace {

bool useMemoryFiles = true;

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

// Why the module's declared interface is not this library's; empty when it is.
std::string InterfaceMismatch(void* handle) {
  const auto* declared = static_cast<const unsigned*>(::dlsym(handle, VARDEL_MODULE_INTERFACE_NAME));
  if (!declared) {
    return fmt::format("declares no module interface version (built before {} existed); this player loads version {}",
                       VARDEL_MODULE_INTERFACE_NAME, VARDEL_MODULE_INTERFACE_VERSION);
  }
  if (*declared == VARDEL_MODULE_INTERFACE_VERSION) return {};
  return fmt::format("built for module interface version {}, this player loads version {}", *declared,
                     VARDEL_MODULE_INTERFACE_VERSION);
}

}  // namespace

void ModuleLoader::UseMemoryFiles(bool use) {
  VARDEL_MAIN_THREAD_ONLY();
  useMemoryFiles = use;
}

bool ModuleLoader::LoadFromBytes(std::span<const std::uint8_t> image, std::string_view name, std::string* error) {
  VARDEL_MAIN_THREAD_ONLY();
  if (std::string why = CheckSharedObjectImage(image); !why.empty()) {
    return Fail(error, fmt::format("module {}: {}", name, why));
  }
  std::string fdName(name.empty() ? std::string_view("module") : name);
  PrivateFileOptions options;
  options.folder = Application::temporaryCachePath();
  options.memoryFile = useMemoryFiles;
  std::string why;
  const int fd = OpenPrivateFile(fdName, options, &why);
  if (fd < 0) return Fail(error, fmt::format("module {}: {}", name, why));
  if (!WriteAll(fd, image)) {
    int err = errno;
    ::close(fd);
    return Fail(error, fmt::format("module {}: write: {}", name, std::strerror(err)));
  }
  void* handle = OpenLibraryFromFd(fd, fdName, &why);
  if (!handle) {
    ::close(fd);
    return Fail(error, fmt::format("module {}: {}", name, why));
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
  if (std::string why = InterfaceMismatch(handle); !why.empty()) {
    ::dlclose(handle);
    ::close(fd);
    return Fail(error, fmt::format("module {}: {}", name, why));
  }
  MetadataRegistry::Process().NoteModule(std::string(name));
  entry();
  return true;
}

}  // namespace platform
