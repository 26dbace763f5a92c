// The launcher's built-in templates ("tippanel", "DownloadPackagePanel",
// "UpdateLoadingPanel", "LauncherUI") from the application's built-in
// resources, with the component types they name registered first.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "platform/system/export.h"

namespace platform {
class Template;
}

namespace VardelEngine::LauncherResources {

// Registers the UI element and launcher component types by name (idempotent).
VARDEL_API void RegisterComponents();
// The named template; null (with an error line) when it is missing.
VARDEL_API std::shared_ptr<platform::Template> LoadTemplate(std::string_view name);

}  // namespace VardelEngine::LauncherResources
