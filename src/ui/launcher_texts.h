// The launcher's own wording of every preload-configuration key it shows, so
// a dialog never goes out without a title, a message or a caption when the
// package's texts are missing or unreadable. The package's texts win
// wherever they have the key (LauncherHooks::Text).
//
//   std::optional<std::string> title = LauncherTexts::Fallback("Title_Tip");  // "提示"
//
// Thread-safety: constant data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system/export.h"

namespace VardelEngine::LauncherTexts {

// Every key with its built-in text, one row each.
VARDEL_API const std::vector<std::pair<std::string_view, std::string_view>>& Table();
// The built-in text of `key`; none for a key the launcher does not know.
VARDEL_API std::optional<std::string> Fallback(const std::string& key);

}  // namespace VardelEngine::LauncherTexts
