// Game-logic modules: shared libraries that arrive as (decrypted) bytes.
//
//   std::string error;
//   if (!platform::ModuleLoader::LoadFromBytes(image, "basegamell", &error)) ...
//
// The bytes go to an anonymous memory file and are opened with dlopen, so the
// module never touches the data folder. Where the system has no memory files
// they go to a file in the temporary folder (Application::temporaryCachePath,
// on Android the app's cache folder), unlinked as soon as it is open. A module resolves its calls against the
// process (libvardel.so); its entry point `VardelModuleMain` runs once after
// loading and registers the module's component types, which templates then
// name. Modules stay loaded for the life of the process: their components may
// be alive anywhere in the scene.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/system/export.h"

// The interface a module is built against. It rises whenever a change to the
// exported classes breaks modules built before it; it is also the major part
// of libvardel.so's SONAME (cmake/install.cmake reads it from here).
#define VARDEL_MODULE_INTERFACE_VERSION 1
#define VARDEL_MODULE_INTERFACE_NAME "VardelModuleInterface"

// The entry point every module exports. It carries the interface version the
// module was compiled with, so the loader refuses a module of another one
// before its entry point runs.
#define VARDEL_MODULE_ENTRY_NAME "VardelModuleMain"
#define VARDEL_MODULE_ENTRY                                                                \
  extern "C" __attribute__((visibility("default"))) const unsigned VardelModuleInterface = \
      VARDEL_MODULE_INTERFACE_VERSION;                                                     \
  extern "C" __attribute__((visibility("default"))) void VardelModuleMain()

namespace platform {

class VARDEL_API ModuleLoader {
 public:
  // Loads the module image and runs its entry point. On failure returns false
  // and sets `error` (when given) to why: not a shared library, no entry point,
  // an interface version other than VARDEL_MODULE_INTERFACE_VERSION, or the
  // dynamic loader's own text.
  static bool LoadFromBytes(std::span<const std::uint8_t> image, std::string_view name, std::string* error = nullptr);
  // False takes the fallback file even where memory files work (tests).
  static void UseMemoryFiles(bool use);
};

}  // namespace platform
