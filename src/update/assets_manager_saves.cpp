// The files AssetsManager writes: content version, cache manifest, stored
// update list; the cache sub-folder rule; saves on pause, quit and by time.
#include <filesystem>

#include "core/logger_helper.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/main_wait_cache.h"
#include "platform/files/atomic_file.h"
#include "platform/system/log_text.h"
#include "platform/system/main_thread.h"
#include "update/assets_manager.h"
#include "update/manifest_format.h"
#include "util/string_expand.h"

namespace VardelEngine {
namespace {

// `what`(成功) after the file was replaced, `what`(失败) + the reason otherwise.
bool WriteStateFile(const std::string& what, const std::string& path, std::string_view bytes) {
  std::string error;
  if (!platform::AtomicWriteFile(path, bytes, &error)) {
    LoggerHelper::Error(what + "(失败)----->>>>" + path + "     error:" + error);
    return false;
  }
  LoggerHelper::Debug(what + "(成功)----->>>>" + path);
  return true;
}

}  // namespace

bool AssetsManager::Save_Local_Version() {
  const std::string path = SaveVersionLocalUrl();
  LoggerHelper::Debug("Save_Local_Version-->" + config::assetsVersion);
  return WriteStateFile("Save_Local_Version", path, config::assetsVersion);
}

bool AssetsManager::Save_Local_Assets_Unpack() {
  const std::string path = SaveAssetsLocalCacheUrl();
  if (!cacheManifestRead_) {
    LoggerHelper::Warning("Save_Local_Assets_Unpack--->>cache manifest not read yet, " + path + " kept");
    return false;
  }
  const std::string text = WriteManifest(LocalUnpackAssetsDataDic);
  if (LoggerHelper::IsDemoBuild()) LoggerHelper::Debug("Save_Local_Assets_Unpack-->" + platform::ClippedDocument(text));
  // A failed write returns before the journal is truncated, so its changes can still be replayed
  // over the old manifest at the next read.
  if (!WriteStateFile("Save_Local_Assets", path, text)) return false;
  // The manifest holds every journalled change now.
  journal_.SetPath(CacheJournalPath());
  journal_.Truncate();
  return true;
}

bool AssetsManager::Save_Server_Assets_Unpack(const std::string& serverJson) {
  if (LoggerHelper::IsDemoBuild()) LoggerHelper::Debug("Save_Server_Assets_Unpack-->" + serverJson);
  return WriteStateFile("Save_Server_Assets_Unpack", SaveAssetsLocalServerLocalUrl(), serverJson);
}

void AssetsManager::DeleteUnnecessaryAssets(const std::vector<UnpackAssetsData>& records) {
  for (const UnpackAssetsData& record : records) {
    const auto path = GetCachePath(record.p);
    if (!path) continue;
    LoggerHelper::Debug("删除多余文件: " + *path);
    // The record goes first, so no record outlives its file.
    if (!DropLocalUnpackAssetsData(record.p)) continue;
    std::error_code ec;
    // The record is already dropped here, so a file that is not there simply ends the step without
    // an error.
    if (!std::filesystem::exists(*path, ec)) continue;
    std::filesystem::remove(*path, ec);
    if (ec) LoggerHelper::Error("DeleteUnnecessaryAssets--->>" + *path + " " + ec.message());
  }
}

// The number is taken from the characters at index 12 and 13. "00000000000012" gives "cache12/",
// and so does the 15-character "000000000000123", whose last character is ignored. Any other
// length, or a value of 0, gives the default folder.
std::string AssetsManager::CacheDirOf(const std::string& version) {
  if (version.size() == 14 || version.size() == 15) {
    const std::int32_t value = VokUtil::StringExpand::VokToInt(version.substr(12, 2), 0);
    if (value != 0) return "cache" + std::to_string(value) + "/";
  }
  return GameSettings::DEFAULT_ASSET_CACHE_NAME + "/";
}

// Changes only the folder name; the maps in memory stay as they are, while later GetCachePath and
// ScanCacheFiles calls use the new folder. An empty version takes the default without the warning.
void AssetsManager::SetAssetsCacheDir(const std::string& cacheDir) {
  VARDEL_MAIN_THREAD_ONLY();
  const std::string folder = CacheDirOf(cacheDir);
  if (!cacheDir.empty() && cacheDir.size() != 14 && cacheDir.size() != 15) {
    LoggerHelper::Warning("版本号位数不对，使用默认" + folder + "目录！");
  }
  GameSettings::ASSET_CACHE_NAME_D = folder;
  LoggerHelper::Debug("SetAssetsCacheDir:" + folder);
}

// Saves on the way into the pause only, and without looking at cansave, so a running throttle does
// not hold this save back.
void AssetsManager::OnApplicationPause(bool paused) {
  LoggerHelper::Debug(std::string("OnApplicationPause---------------->>>>>") + (paused ? "True" : "False"));
  if (paused) Save_Local_Assets_Unpack();
}

void AssetsManager::OnApplicationQuit() {
  LoggerHelper::Debug("OnApplicationQuit---------------->>>>>");
  Save_Local_Assets_Unpack();
}

// The save happens at the start of the waiting time, not at its end. A call made while cansave is
// false is dropped rather than postponed; its changes wait for a later save, on pause or quit at
// the latest.
void AssetsManager::SaveCacheByTime() {
  if (!cansave) return;
  // An older routine left running could set cansave back to true before the new wait is over.
  if (throttle_.Valid()) StopRoutine(throttle_);
  throttle_ = StartRoutine(SaveThrottle());
  Save_Local_Assets_Unpack();
}

// cansave comes back only if the routine runs to its end; stopped during the wait, it would leave
// timed saves switched off.
platform::Routine AssetsManager::SaveThrottle() {
  cansave = false;
  co_yield MainWaitCache::Wait_180;
  cansave = true;
}

}  // namespace VardelEngine
