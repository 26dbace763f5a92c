#include "ui/launcher_hooks.h"

#include "loader/launcher_data.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "platform/ui/canvas.h"
#include "ui/launcher_texts.h"

namespace VardelEngine {

namespace {
const LauncherHooks* Registered() {
  platform::Player* player = platform::Player::Current();
  return player ? player->FindService<LauncherHooks>() : nullptr;
}
}  // namespace

LauncherHooks* LauncherHooks::Of() {
  platform::Player* player = platform::Player::Current();
  return player ? &player->Service<LauncherHooks>() : nullptr;
}

std::string LauncherHooks::Text(const std::string& key) {
  if (const std::string* text = LauncherData::FindText(key)) return *text;
  const auto fallback = LauncherTexts::Fallback(key);
  // One line says the package's texts are short; each key after it would
  // only repeat that.
  LauncherHooks* hooks = Of();
  if (hooks && !hooks->fallbackWarned) {
    hooks->fallbackWarned = true;
    platform::Debug::LogWarning("launcher texts: the package's preload texts have no \"" + key +
                                "\"; the built-in texts stand in for every missing key");
  }
  return fallback.value_or(std::string());
}

bool LauncherHooks::ProgressAllowed() {
  platform::Player* player = platform::Player::Current();
  const LauncherData* data = player ? player->FindService<LauncherData>() : nullptr;
  return data && data->progressAllowed;
}

platform::Transform* LauncherHooks::LauncherCanvas() {
  if (const LauncherHooks* hooks = Registered(); hooks && hooks->launcherCanvas) return hooks->launcherCanvas();
  platform::Player* player = platform::Player::Current();
  if (!player) return nullptr;
  for (platform::GameObject* root : player->scene().GetRootGameObjects()) {
    if (root->GetComponent<platform::Canvas>()) return root->transform();
  }
  return nullptr;
}

std::string LauncherHooks::LoadingPictureUrl() {
  if (const LauncherHooks* hooks = Registered(); hooks && hooks->loadingPictureUrl) return hooks->loadingPictureUrl();
  return platform::Application::streamingAssetsUrl() + "/channelassets/update.jpg";
}

}  // namespace VardelEngine
