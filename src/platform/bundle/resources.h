// Built-in resources by name ("tippanel", "DownloadPackagePanel"): assets of
// the bundle the application ships in its own data folder,
// Application::dataPath() + "/" + kBuiltinBundleName.
//
//   auto tip = platform::Resources::Load<platform::Template>("tippanel");
//
// The bundle is opened on first use and kept; when the data folder changes
// (Application::Configure) the next load opens the bundle of the new folder.
// A missing bundle or asset gives null and an error line.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/objects/object.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API Resources {
 public:
  static constexpr const char* kBuiltinBundleName = "resources.vbundle";

  static std::shared_ptr<Object> Load(std::string_view name);
  template <class T>
  static std::shared_ptr<T> Load(std::string_view name) {
    return std::dynamic_pointer_cast<T>(Load(name));
  }
  // Forgets the opened bundle (loaded assets stay valid).
  static void UnloadAll();
  static std::string BuiltinBundlePath();
};

}  // namespace platform
