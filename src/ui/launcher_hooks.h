// What the launcher UI needs from the layers above it (the boot), lent to the
// running player at start-up and dropped with it; tests set them on their
// own player. Every hook has a default, so the UI runs before the upper
// layers exist. The package's texts and the progress switch come from
// LauncherData, which the update service fills.
//
//   LauncherHooks::Of()->launcherCanvas = [] { return LoadDll::_instance->UpdateLaucherUICanvas; };
//   std::string title = LauncherHooks::Text("Title_Tip");
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/objects/player_service.h"
#include "platform/system/export.h"

namespace platform {
class Transform;
}

namespace VardelEngine {

struct VARDEL_API LauncherHooks : platform::PlayerService {
  // The launcher UI canvas that dialogs and panels attach under. Without the
  // hook: the first root object of the scene that carries a canvas.
  std::function<platform::Transform*()> launcherCanvas;
  // The address of the loading screen's background picture. Without the
  // hook: the streaming-assets URL + "/channelassets/update.jpg".
  std::function<std::string()> loadingPictureUrl;
  // The built-in texts have stood in once under this player.
  bool fallbackWarned = false;

  // The running player's hooks, made on first use; null without a player.
  static LauncherHooks* Of();

  // The package's text of `key`; without one the built-in text (the first
  // such key logs one warning), or "" for a key nobody knows.
  static std::string Text(const std::string& key);
  // LauncherData's progress switch; false before the init reply.
  static bool ProgressAllowed();
  static platform::Transform* LauncherCanvas();
  static std::string LoadingPictureUrl();
};

}  // namespace VardelEngine
