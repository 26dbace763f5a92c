// GameConfigManager: the settings component of the boot scene. Its creation
// step computes the folder paths of the running device and initialises the
// loader with the download cache folder; its statics hold the build flags and
// the paths every other part reads.
//
//   GameConfigManager::_instance();              // created on first use
//   GameConfigManager::APP_PATH_D + GameConfigManager::ASSET_CACHE_NAME_D;
//   GameConfigManager::SET_Intranet(true);       // PLATFORM_SERVER_PATH = "and/"
//
// The statics and the small static operations are inline here so the layers
// below boot (update, bridge, loader, logging) read them without linking it.
//
// Thread-safety: main thread only.
#pragma once

#include <string>

#include "core/logger_helper.h"
#include "platform/application.h"
#include "platform/component.h"

class GameConfigManager : public platform::Component {
 public:
  static inline const std::string configName = "/GameConfig.txt";

  // Scene switches.
  bool isUseInsideUI = false;
  bool isUseInsideGameAsset = false;
  bool isCanWriteAndroidOutLog = false;
  std::string Editor_ChannelID;
  std::string Editor_Domain;

  static inline platform::Ref<GameConfigManager> instance;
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

  // The settings component; creates an object "GameConfigManager" carrying
  // one when there is none. Never null while a player runs.
  static GameConfigManager* _instance();

  static bool IS_VOK_DEMO() { return VOK_DEMO; }
  // Also sets the logger's demonstration gate and, in a demonstration build
  // whose settings ask for it, starts the copy of the engine log.
  static void SET_VOK_DEMO(bool state) {
    VOK_DEMO = state;
    VardelEngine::LoggerHelper::SetDemoBuild(state);
    if (GameConfigManager* settings = instance.get(); state && settings) {
      VardelEngine::LoggerHelper::InitOutLog(settings->isCanWriteAndroidOutLog,
                                             platform::Application::persistentDataPath());
    }
  }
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

  static void InitLoader();
  static void SaveLoaderPath() {
    VardelEngine::LoggerHelper::Debug("SaveLoaderPath缓存目录: " + APP_PATH_D + ASSET_CACHE_NAME_D);
  }

  // Development tools: first and third line of the application data path +
  // "/GameConfig.txt", cut at "#", trimmed, backslashes turned into "/".
  // A missing file, or a missing first line, gives the empty text and a logged
  // line; a file without a third line gives GetExcelConfigPath the empty text.
  static std::string GetExportJsonPath();
  static std::string GetExcelConfigPath();

  void Awake() override;
};
