/*
 * Answers the launcher UI's questions through replaceable functions. Each accessor calls its hook
 * when one is set and otherwise falls back to a default, so callers need not test the hooks
 * themselves.
 */
#include "ui/launcher_hooks.h"

#include "platform/application.h"
#include "platform/game_object.h"
#include "platform/player.h"
#include "platform/ui/canvas.h"

namespace VardelEngine {

std::string LauncherHooks::Text(const std::string& key) {
  if (!preloadText) return {};
  return preloadText(key).value_or(std::string());
}

// Calling an empty std::function throws, hence the test before the call.
bool LauncherHooks::ProgressAllowed() { return progressAllowed && progressAllowed(); }

platform::Transform* LauncherHooks::LauncherCanvas() {
  if (launcherCanvas) return launcherCanvas();
  platform::Player* player = platform::Player::Current();
  if (!player) return nullptr;
  // The first root with a canvas wins, so the order of the scene's roots matters when several have
  // one. Callers get null when there is no player or no such root.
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
}

}  // namespace VardelEngine
