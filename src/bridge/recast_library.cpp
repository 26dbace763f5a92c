/*
 * Opens a native library on demand and resolves its exports by name. Get, in the header, reads a
 * cached address without locking and enters Bind only when the slot is empty; Bind then opens the
 * library if needed, looks the name up and fills the slot. Changing the folder empties the handle
 * and all slots, which sends later calls through Bind again.
 */
#include "bridge/recast_library.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/objects/application.h"
#include "platform/system/console_log.h"

namespace RecastNavMap {

RecastLibrary::RecastLibrary(std::string name) : name_(std::move(name)) {}

void RecastLibrary::SetFolder(std::string folder) {
  platform::MutexLock lock(mutex_);
  folder_ = std::move(folder);
  // The old handle is dropped without dlclose, so addresses and buffers already handed out stay
  // mapped.
  handle_ = nullptr;
  for (auto& entry : cache_) entry.store(nullptr, std::memory_order_release);
}

std::string RecastLibrary::Folder() const {
  platform::MutexLock lock(mutex_);
  return folder_.empty() ? platform::Application::nativeLibraryPath() : folder_;
}

std::string RecastLibrary::FileName() const {
#ifdef __APPLE__
  return "lib" + name_ + ".dylib";
#else
  return "lib" + name_ + ".so";
#endif
}

// Names are indexed by the Export value, so both lists must keep the same order: LoadMap is 4 and
// picks "recast_loadmap". The static_assert catches a differing length, not swapped entries.
const char* RecastLibrary::ExportName(Export which) {
  static constexpr const char* kNames[] = {"recast_SetMessageCallBack",
                                           "recast_hello",
                                           "recast_init",
                                           "recast_fini",
                                           "recast_loadmap",
                                           "recast_freemap",
                                           "recast_findpath",
                                           "recast_smooth",
                                           "recast_raycast",
                                           "recast_getcountpoly",
                                           "recast_getcountsmooth",
                                           "recast_getpathpoly",
                                           "recast_getpathsmooth",
                                           "recast_getfixposition",
                                           "recast_gethitposition",
                                           "recast_getOrigPos",
                                           "recast_getWitdhHeigth"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(Export::Count));
  return kNames[static_cast<std::size_t>(which)];
}

// Two threads may both find a slot empty and arrive here; the second waits for the lock, then
// stores the same address again. If only the export is missing, the open handle is kept and a
// retry repeats just the lookup.
void* RecastLibrary::Bind(Export which) {
  platform::MutexLock lock(mutex_);
  // Always throws, so the code after each call can rely on a non-null pointer.
  const auto fail = [&](const std::string& text) {
    platform::Debug::LogError(text);
    throw NativeBindingError(text);
  };
  if (handle_ == nullptr) {
    const std::string folder = folder_.empty() ? platform::Application::nativeLibraryPath() : folder_;
    // Without a folder the bare file name is passed, which makes dlopen use the system's search
    // path.
    const std::string path = folder.empty() ? FileName() : (std::filesystem::path(folder) / FileName()).string();
    // RTLD_NOW makes unresolved symbols fail here, not in the middle of a later call.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* why = ::dlerror();
      fail("Unable to load native library '" + name_ + "' from " + path + ": " + (why ? why : "unknown"));
    }
  }
  ::dlerror();
  void* address = ::dlsym(handle_, ExportName(which));
  if (address == nullptr) {
    fail("Unable to find entry point '" + std::string(ExportName(which)) + "' in native library '" + name_ + "'");
  }
  // The release store pairs with the acquire load in Get.
  cache_[static_cast<std::size_t>(which)].store(address, std::memory_order_release);
  return address;
}

}  // namespace RecastNavMap
