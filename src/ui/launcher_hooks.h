// What the launcher UI needs from the layers above it (the update service
// and the boot), registered by them at start-up; tests set them directly.
// Every hook has a default, so the UI runs (with the built-in texts of
// LauncherTexts) before the upper layers exist.
//
//   LauncherHooks::preloadText = [](const std::string& key) { return AssetsManager::GetPreLoadConfigConfig(key); };
//   LauncherHooks::launcherCanvas = [] { return LoadDll::_instance->UpdateLaucherUICanvas; };
//
// Thread-safety: set before the first frame; read on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/export.h"

namespace platform {
class Transform;
}

namespace VardelEngine {

struct VARDEL_API LauncherHooks {
  // The preload configuration text of a key; none when the key is not there.
  static inline std::function<std::optional<std::string>(const std::string& key)> preloadText;
  // Whether the update service lets the loading screen show its progress
  // group ("update_assets" on and "hide_loading" off). False until set.
  static inline std::function<bool()> progressAllowed;
  // The launcher UI canvas that dialogs and panels attach under. Without the
  // hook: the first root object of the scene that carries a canvas.
  static inline std::function<platform::Transform*()> launcherCanvas;
  // The address of the loading screen's background picture. Without the
  // hook: the streaming-assets URL + "/channelassets/update.jpg".
  static inline std::function<std::string()> loadingPictureUrl;

  // The package's text of `key`; without one the built-in text (the first
  // such key logs one warning), or "" for a key nobody knows.
  static std::string Text(const std::string& key);
  static bool ProgressAllowed();
  static platform::Transform* LauncherCanvas();
  static std::string LoadingPictureUrl();
  // Clears every hook (tests).
  static void Reset();

  static inline bool fallbackWarned = false;
};

}  // namespace VardelEngine
