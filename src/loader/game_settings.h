// GameSettings: the build flags and folder paths of the running device. The
// boot's settings component (GameConfigManager) computes them at start and
// exposes them under its own name; they live here, in the lowest layer that
// reads them, so the loader and the layers above it read them without
// reaching up into boot.
//
//   GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D;
//   GameSettings::SET_Intranet(true);       // PLATFORM_SERVER_PATH = "and/"
//
// Thread-safety: main thread only.
#pragma once

#include <string>

#include "core/logger_helper.h"
#include "platform/objects/application.h"
#include "platform/system/export.h"

class VARDEL_API GameSettings {
 public:
  static inline bool isUseObb = false;
  static inline bool UsePlatformTextureFormat = true;
  static inline bool AudioBundleUseUnloadFalse = false;
  static inline bool VOK_DEMO = false;
  static inline bool isIntranet = false;
  static inline std::string PLATFORM_PATH;
  static inline std::string PLATFORM_SERVER_PATH;
  static inline std::string APP_PATH_D;
  static inline std::string STREAM_PATH_D;
  static inline std::string STREAM_PLATFORM_PATH_D;
  static inline std::string STREAM_PLATFORM_PATH;
  static inline std::string ASSET_CACHE_NAME_D = "cache/";
  static inline const std::string DEFAULT_ASSET_CACHE_NAME = "cache";
  static inline std::string OBB_PLATFORM_PATH_D;

  static bool IS_VOK_DEMO() { return VOK_DEMO; }
  static bool IS_Intranet() { return isIntranet; }
  static void SET_Intranet(bool state) {
    isIntranet = state;
    PLATFORM_SERVER_PATH = isIntranet ? "and/" : "";
  }

  // The operating-system name sent to servers: "android", "ios", "windows" or
  // "unknown".
  static std::string GetOs() { return OsName(platform::Application::platform()); }
  static std::string OsName(platform::RuntimePlatform platform) {
    switch (platform) {
      case platform::RuntimePlatform::WindowsPlayer:
        return "windows";
      case platform::RuntimePlatform::IPhonePlayer:
        return "ios";
      case platform::RuntimePlatform::Android:
        return "android";
      default:
        return "unknown";
    }
  }

  static void SaveLoaderPath() {
    VardelEngine::LoggerHelper::Debug("SaveLoaderPath缓存目录: " + APP_PATH_D + ASSET_CACHE_NAME_D);
  }
};
