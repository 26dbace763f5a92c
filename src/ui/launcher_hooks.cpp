#include "ui/launcher_hooks.h"

#include "platform/application.h"
#include "platform/console_log.h"
#include "platform/game_object.h"
#include "platform/player.h"
#include "platform/ui/canvas.h"
#include "ui/launcher_texts.h"

namespace VardelEngine {

std::string LauncherHooks::Text(const std::string& key) {
  if (preloadText) {
    if (auto text = preloadText(key)) return *text;
  }
  const auto fallback = LauncherTexts::Fallback(key);
  // One line says the package's texts are short; each key after it would
  // only repeat that.
  if (!fallbackWarned) {
    fallbackWarned = true;
    platform::Debug::LogWarning("launcher texts: the package's preload texts have no \"" + key +
                                "\"; the built-in texts stand in for every missing key");
  }
  return fallback.value_or(std::string());
}

bool LauncherHooks::ProgressAllowed() { return progressAllowed && progressAllowed(); }

platform::Transform* LauncherHooks::LauncherCanvas() {
  if (launcherCanvas) return launcherCanvas();
  platform::Player* player = platform::Player::Current();
  if (!player) return nullptr;
  for (platform::GameObject* root : player->scene().GetRootGameObjects()) {
    if (root->GetComponent<platform::Canvas>()) return root->transform();
  }
  return nullptr;
}

std::string LauncherHooks::LoadingPictureUrl() {
  if (loadingPictureUrl) return loadingPictureUrl();
  return platform::Application::streamingAssetsUrl() + "/channelassets/update.jpg";
}

void LauncherHooks::Reset() {
  preloadText = nullptr;
  progressAllowed = nullptr;
  launcherCanvas = nullptr;
  loadingPictureUrl = nullptr;
  fallbackWarned = false;
}

}  // namespace VardelEngine
