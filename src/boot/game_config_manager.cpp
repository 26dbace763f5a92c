#include "boot/game_config_manager.h"

#include <fstream>
#include <vector>

#include "loader/loader.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/main_thread.h"
#include "platform/system/trim.h"

namespace {

using VardelEngine::LoggerHelper;

// Line `index` of the tool config file, prepared as the content tools expect.
// A file too short for the line gives the empty text, reported only when the
// caller needs that line.
std::string ConfigLine(std::size_t index, bool reportMissingLine) {
  const std::string path = platform::Application::dataPath() + GameConfigManager::configName;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    LoggerHelper::Error("GameConfigManager: cannot read " + path);
    return {};
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // Desktop editors often save the file with a UTF-8 byte-order mark.
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
  if (lines.size() <= index) {
    if (reportMissingLine) {
      LoggerHelper::Error("GameConfigManager: " + path + " has no line " + std::to_string(index + 1));
    }
    return {};
  }
  std::string text(platform::Trim(std::string_view(lines[index]).substr(0, lines[index].find('#'))));
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

}  // namespace

GameConfigManager* GameConfigManager::_instance() {
  VARDEL_MAIN_THREAD_ONLY();
  if (!instance && platform::Player::Current()) {
    platform::GameObject::New("GameConfigManager")->AddComponent<GameConfigManager>();
  }
  return instance.get();
}

void GameConfigManager::InitLoader() {
  VARDEL_MAIN_THREAD_ONLY();
  const std::string cache = APP_PATH_D + ASSET_CACHE_NAME_D;
  LoggerHelper::Debug("InitLoader缓存目录: " + cache);
  VardelEngine::Loader::Instance().Init(cache, false);
}

std::string GameConfigManager::GetExportJsonPath() {
  VARDEL_MAIN_THREAD_ONLY();
  return ConfigLine(0, true);
}

std::string GameConfigManager::GetExcelConfigPath() {
  VARDEL_MAIN_THREAD_ONLY();
  return ConfigLine(2, false);
}

void GameConfigManager::Awake() {
  LoggerHelper::Debug("GameConfigManager Awake!");
  instance = this;
  PLATFORM_PATH = "and/";
  APP_PATH_D = platform::Application::persistentDataPath() + "/";
  LoggerHelper::Debug("APP_PATH_D----------> " + APP_PATH_D);
  // On Android the folder is only reachable as a URL into the package.
  const std::string stream = platform::Application::platform() == platform::RuntimePlatform::Android
                                 ? platform::Application::streamingAssetsUrl()
                                 : platform::Application::streamingAssetsPath();
  STREAM_PATH_D = stream + "/";
  LoggerHelper::Debug("STREAM_PATH_D----------> " + STREAM_PATH_D);
  STREAM_PLATFORM_PATH_D = stream + "/" + PLATFORM_PATH;
  LoggerHelper::Debug("STREAM_PLATFORM_PATH_D----------> " + STREAM_PLATFORM_PATH_D);
  STREAM_PLATFORM_PATH = STREAM_PLATFORM_PATH_D;
  LoggerHelper::Debug("STREAM_PLATFORM_PATH----------> " + STREAM_PLATFORM_PATH);
  InitLoader();
}
