// Binds the exports of the native navigation library by name: the library
// file is opened from a folder on first use and each export's address is
// looked up the first time it is asked for, then cached.
//
//   RecastLibrary lib("RecastNavMesh");
//   auto hello = lib.Get<const char* (*)()>(RecastLibrary::Export::Hello);
//
// A library that cannot be opened or an export that is missing is logged as
// an error naming the library and thrown as NativeBindingError; nothing is
// cached then, so a later call tries again. An opened library stays loaded
// for the process (buffers it handed out may still be referenced elsewhere).
//
// Thread-safety: Get may be called from any thread; SetFolder must not race
// with calls that bind.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/system/export.h"
#include "platform/system/thread_annotations.h"

namespace RecastNavMap {

class VARDEL_API NativeBindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VARDEL_API RecastLibrary {
 public:
  enum class Export : std::size_t {
    SetMessageCallBack,
    Hello,
    Init,
    Fini,
    LoadMap,
    FreeMap,
    FindPath,
    Smooth,
    Raycast,
    GetCountPoly,
    GetCountSmooth,
    GetPathPoly,
    GetPathSmooth,
    GetFixPosition,
    GetHitPosition,
    GetOrigPos,
    GetWidthHeight,
    Count
  };

  explicit RecastLibrary(std::string name);

  // The folder the library file is opened from; empty means the app's native
  // library folder (Application::nativeLibraryPath), and where that is unset
  // too, the system's own search by file name (on Android the app's native
  // library folder is on it). Changing it drops the cached addresses.
  void SetFolder(std::string folder);
  std::string Folder() const;
  // Platform file name: "lib<name>.so" (".dylib" on Apple systems).
  std::string FileName() const;

  template <typename Fn>
  Fn Get(Export which) {
    void* address = cache_[static_cast<std::size_t>(which)].load(std::memory_order_acquire);
    if (address == nullptr) address = Bind(which);
    return reinterpret_cast<Fn>(address);
  }

  static const char* ExportName(Export which);

 private:
  void* Bind(Export which);

  const std::string name_;
  mutable platform::Mutex mutex_;
  std::string folder_ GUARDED_BY(mutex_);
  void* handle_ GUARDED_BY(mutex_) = nullptr;
  std::array<std::atomic<void*>, static_cast<std::size_t>(Export::Count)> cache_{};
};

}  // namespace RecastNavMap
