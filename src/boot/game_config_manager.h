// GameConfigManager: the settings component of the boot scene. Its creation
// step computes the folder paths of the running device and initialises the
// loader with the download cache folder; its statics hold the build flags and
// the paths every other part reads.
//
//   GameConfigManager::_instance();              // created on first use
//   GameConfigManager::APP_PATH_D + GameConfigManager::ASSET_CACHE_NAME_D;
//   GameConfigManager::SET_Intranet(true);       // PLATFORM_SERVER_PATH = "and/"
//
// The flags and paths themselves live in GameSettings (loader), which the
// layers below boot read; this class inherits them, so both names reach the
// same statics.
//
// Thread-safety: main thread only.
#pragma once

#include <string>

#include "core/logger_helper.h"
#include "loader/game_settings.h"
#include "platform/http/http_client.h"
#include "platform/objects/application.h"
#include "platform/objects/component.h"
#include "platform/system/export.h"

class VARDEL_API GameConfigManager : public platform::Component, public GameSettings {
 public:
  static inline const std::string configName = "/GameConfig.txt";

  // Scene switches.
  bool isUseInsideUI = false;
  bool isUseInsideGameAsset = false;
  bool isCanWriteAndroidOutLog = false;
  std::string Editor_ChannelID;
  std::string Editor_Domain;

  static inline platform::Ref<GameConfigManager> instance;
  // The settings component; creates an object "GameConfigManager" carrying
  // one when there is none. Never null while a player runs.
  static GameConfigManager* _instance();

  // Also sets the logger's demonstration gate (and the HTTP requests' state
  // lines with it) and, in a demonstration build whose settings ask for it,
  // starts the copy of the engine log.
  static void SET_VOK_DEMO(bool state) {
    VOK_DEMO = state;
    VardelEngine::LoggerHelper::SetDemoBuild(state);
    platform::HttpClient::Defaults().debugLog = state;
    if (GameConfigManager* settings = instance.get(); state && settings) {
      VardelEngine::LoggerHelper::InitOutLog(settings->isCanWriteAndroidOutLog,
                                             platform::Application::persistentDataPath());
    }
  }
  static void InitLoader();

  // Development tools: first and third line of the application data path +
  // "/GameConfig.txt", cut at "#", trimmed, backslashes turned into "/".
  // A missing file, or a missing first line, gives the empty text and a logged
  // line; a file without a third line gives GetExcelConfigPath the empty text.
  static std::string GetExportJsonPath();
  static std::string GetExcelConfigPath();

  void Awake() override;
};
