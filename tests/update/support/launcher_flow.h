// What every test of the update flow does the way the boot does it: the
// paths the boot's settings component computes at start, and the dialogs
// open on the launcher canvas. Shared by the update fixtures and the
// reliability sessions.
#pragma once

#include <string>
#include <vector>

#include "loader/game_settings.h"
#include "loader/loader.h"
#include "platform/objects/game_object.h"
#include "platform/objects/transform.h"
#include "platform/ui/text.h"
#include "ui/main_comm_tip_data.h"

namespace update_test {

// `data` and `package` end in '/'; the loader's cache goes below `data`.
inline void SetBootPaths(const std::string& data, const std::string& package) {
  GameSettings::PLATFORM_PATH = "and/";
  GameSettings::APP_PATH_D = data;
  GameSettings::STREAM_PATH_D = package;
  GameSettings::STREAM_PLATFORM_PATH_D = package + "and/";
  GameSettings::STREAM_PLATFORM_PATH = GameSettings::STREAM_PLATFORM_PATH_D;
  GameSettings::ASSET_CACHE_NAME_D = "cache/";
  VardelEngine::Loader::Instance().Init(data + "cache/", false);
}

// The dialogs on `canvas`, oldest first; none without a canvas.
inline std::vector<VardelEngine::MainCommTipData*> OpenDialogs(platform::GameObject* canvas) {
  std::vector<VardelEngine::MainCommTipData*> found;
  if (!canvas) return found;
  platform::Transform* root = canvas->transform();
  for (int i = 0; i < root->childCount(); ++i) {
    if (auto* dialog = root->GetChild(i)->gameObject()->GetComponent<VardelEngine::MainCommTipData>()) {
      found.push_back(dialog);
    }
  }
  return found;
}

inline std::string DialogTitle(VardelEngine::MainCommTipData* dialog) { return dialog->title_lbl->text(); }
inline std::string DialogMessage(VardelEngine::MainCommTipData* dialog) { return dialog->content_lbl->PlainText(); }

}  // namespace update_test
