/*
 * Keeps the update's asset records in memory and works out where their files lie. The local cache
 * map is read from a stored manifest with a journal replayed over it, and later additions and
 * drops go to both map and journal. The stored server manifest has its own map and no journal. The
 * SDK may replace file names: ChannelName remembers its answers until the cache folder changes,
 * while ChannelFileName asks on every call.
 */
#include "update/assets_manager.h"

#include <filesystem>
#include <utility>

#include "bridge/game_sdk_manager.h"
#include "core/logger_helper.h"
#include "loader/game_settings.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/main_thread.h"
#include "update/assets_manager_resolver.h"
#include "update/manifest_format.h"
#include "update/record_path.h"
#include "util/file_helper.h"

namespace VardelEngine {

// The parts are joined without adding separators, so any slash has to come from the parts
// themselves.
std::string ChannelAssetsConfigData::GetPath() const {
  return GameSettings::STREAM_PATH_D + AssetsManager::GetChannelassetsDir() + path;
}

AssetsManager* AssetsManager::_instance() {
  VARDEL_MAIN_THREAD_ONLY();
  if (!instance && platform::Player::Current()) {
    platform::GameObject* object = platform::GameObject::New("AssetsManager");
    platform::DontDestroyOnLoad(object);
    // Awake, not this method, sets instance; the return below depends on it having run by then.
    object->AddComponent<AssetsManager>();
    LoggerHelper::Debug("AssetsManager Instance");
  }
  return instance.get();
}

void AssetsManager::Awake() {
  instance = this;
  AssetsManagerResolver::RegisterFor(this);
}

void AssetsManager::OnDestroy() { AssetsManagerResolver::UnregisterFor(this); }

void AssetsManager::SetLocalUnpackAssetsData(const std::shared_ptr<UnpackAssetsData>& record) {
  SetLocalUnpackAssetsData(std::vector<std::shared_ptr<UnpackAssetsData>>{record});
}

void AssetsManager::SetLocalUnpackAssetsData(const std::vector<std::shared_ptr<UnpackAssetsData>>& records) {
  std::vector<const UnpackAssetsData*> kept;
  for (const auto& record : records) {
    if (!record) continue;
    if (const auto reason = UnsafeRecordPathReason(record->p)) {
      LoggerHelper::Error("SetLocalUnpackAssetsData--->>record refused, " + *reason + ": " + PrintablePath(record->p));
      continue;
    }
    LocalUnpackAssetsDataDic.Set(*record);
    // The raw pointers stay valid through journal_.Add because records holds the shared owners for
    // the whole call.
    kept.push_back(record.get());
  }
  if (kept.empty()) return;
  journal_.SetPath(CacheJournalPath());
  journal_.Add(kept);
}

bool AssetsManager::DropLocalUnpackAssetsData(const std::string& p) {
  // Once read, the map is the manifest plus the journal: no record, nothing to drop.
  if (cacheManifestRead_ && !LocalUnpackAssetsDataDic.Find(p)) return true;
  journal_.SetPath(CacheJournalPath());
  // The journal goes first: if it returns false, the record stays in the map too, and the caller
  // learns that nothing was dropped from it.
  if (!journal_.Drop(p)) return false;
  LocalUnpackAssetsDataDic.Remove(p);
  return true;
}

bool AssetsManager::DropLocalUnpackAssetsData(const std::vector<std::string>& ps) {
  std::vector<std::string> recorded;
  for (const std::string& p : ps) {
    // Before the manifest is read, the map may lack a record that is on disk, so every path is
    // passed on. Afterwards only recorded ones are: given a and b with only a in the map, recorded
    // holds just a.
    if (!cacheManifestRead_ || LocalUnpackAssetsDataDic.Find(p)) recorded.push_back(p);
  }
  journal_.SetPath(CacheJournalPath());
  if (!journal_.Drop(recorded)) return false;
  for (const std::string& p : recorded) LocalUnpackAssetsDataDic.Remove(p);
  return true;
}

void AssetsManager::AddChannelPackageAssetsDic(const std::vector<ChannelAssetsConfigData>& entries) {
  // An entry replaces an earlier one of the same name, so the last duplicate wins; entries under
  // other names stay.
  for (const auto& entry : entries) ChannelAssetsConfigDataDic[entry.name] = entry;
}

const ChannelAssetsConfigData* AssetsManager::GetChannelAssetsConfig(const std::string& name) const {
  const auto it = ChannelAssetsConfigDataDic.find(name);
  return it == ChannelAssetsConfigDataDic.end() ? nullptr : &it->second;
}

void AssetsManager::AddPreLoadConfigAssetsDic(PreLoadTextMap map) {
  if (LauncherData* data = LauncherData::Current()) data->texts = std::move(map);
}

void AssetsManager::ClearPreLoadConfigAssetsDic() {
  if (LauncherData* data = LauncherData::Current()) data->texts.clear();
}

std::optional<std::string> AssetsManager::GetPreLoadConfigConfig(const std::string& name) const {
  const std::string* text = LauncherData::FindText(name);
  // None means there is no such text, while a text that is present but empty comes back as an
  // empty string.
  if (!text) return std::nullopt;
  return *text;
}

std::string AssetsManager::ChannelFileName(const std::string& key, const std::string& defaultName) {
  VARDEL_MAIN_THREAD_ONLY();
  std::string name = GameSdkManager::GetSdkInfoByKey(key);
  return name.empty() ? defaultName : name;
}

std::string AssetsManager::ChannelName(const std::string& key, const std::string& defaultName) const {
  // Each answer is a bridge call; the answers hold until the cache folder changes.
  std::string folder = GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D;
  if (folder != namesFolder_) {
    channelNames_.clear();
    namesFolder_ = std::move(folder);
  }
  auto found = channelNames_.find(key);
  // An empty answer is cached as well, so the SDK is not asked again for that key. The default is
  // applied per call and not stored.
  if (found == channelNames_.end()) found = channelNames_.emplace(key, GameSdkManager::GetSdkInfoByKey(key)).first;
  return found->second.empty() ? defaultName : found->second;
}

std::string AssetsManager::GetChannelassetsDir() {
  VARDEL_MAIN_THREAD_ONLY();
  return ChannelFileName("cldir", channelassets_dir);
}

std::string AssetsManager::GetVersionLocalUrl() const {
  return ParseLocalUrl(ChannelName("version", Save_Local_Version_Name), false);
}

std::string AssetsManager::SaveVersionLocalUrl() const {
  // The same file that GetVersionLocalUrl prefers when it exists, but as a plain path without
  // FilePrefix.
  return GameSettings::APP_PATH_D + ChannelName("version", Save_Local_Version_Name);
}

std::string AssetsManager::GetAssetsLocalCacheUrl() const {
  return GameSettings::APP_PATH_D + ChannelName("unpackCache", Save_Local_Cache_Assets_Name);
}

std::string AssetsManager::GetAssetsLocalServerUrl() const {
  return GameSettings::APP_PATH_D + ChannelName("unpackServer", Save_Server_Assets_Name);
}

std::string AssetsManager::GetAssetsStreamingLocalUrl() const {
  return GameSettings::STREAM_PLATFORM_PATH_D + ChannelName("unpack", Save_Local_Assets_Name);
}

std::string AssetsManager::GetAssetsObbLocalUrl() const {
  return GameSettings::STREAM_PLATFORM_PATH_D + Save_Obb_Assets_Name;
}

std::string AssetsManager::GetChannelAssetsStreamingLocalUrl() const {
  return GameSettings::STREAM_PATH_D + ChannelName("assetsconfig", GetChannelassetsDir() + channelassets_path);
}

std::string AssetsManager::GetPreLoadConfigLocalUrl() const {
  return GameSettings::STREAM_PATH_D +
         ChannelName("preloadconfig", GetChannelassetsDir() + pre_load_configuration_path);
}

std::string AssetsManager::ParseLocalUrl(const std::string& name, bool cacheP) const {
  LoggerHelper::Debug("ParseLocalUrl--------------->>>" + GameSettings::STREAM_PLATFORM_PATH_D + name);
  const std::string local =
      GameSettings::APP_PATH_D + (cacheP ? GameSettings::ASSET_CACHE_NAME_D : std::string()) + name;
  std::error_code ec;
  // A file in the app folder wins over the streaming one, and an error during the test counts as
  // no file. cacheP changes only this first candidate, not the fallback.
  if (std::filesystem::is_regular_file(local, ec)) return FilePrefix() + local;
  return GameSettings::STREAM_PLATFORM_PATH_D + name;
}

void AssetsManager::ReadCacheManifest() {
  const std::string address = GetAssetsLocalCacheUrl();
  LoggerHelper::Debug("本地缓存资源信息地址:" + address);
  ClearLocalUnpackAssetsDic();
  std::string text = ReadStateFileText(address);
  if (text.empty()) {
    LoggerHelper::Warning("本地缓存资源版本信息是空！");
  } else {
    if (auto records = ParseAssetsUpdateFileJson(std::move(text))) {
      AddLocalUnpackAssetsDic(std::move(*records));
      LoggerHelper::Debug("本地缓存资源版本信息获取成功！");
    } else {
      LoggerHelper::Error("本地缓存资源版本信息获取失败--->>the text is not a manifest");
    }
  }
  journal_.SetPath(CacheJournalPath());
  // Replayed after the manifest so that journalled changes override its records, and also when the
  // manifest was empty or could not be parsed.
  if (const int replayed = journal_.Replay(&LocalUnpackAssetsDataDic); replayed > 0) {
    LoggerHelper::Debug("本地缓存资源日志重放: " + std::to_string(replayed));
  }
  // Set last, once manifest and journal are merged: from here on, a path missing from the map
  // counts as not recorded and drops skip it.
  cacheManifestRead_ = true;
}

void AssetsManager::ReadStoredServerManifest() {
  const std::string address = GetAssetsLocalServerUrl();
  LoggerHelper::Debug("本地缓存的服务器资源版本信息地址:" + address);
  // Cleared before reading, so an empty or unparsable file leaves no records instead of those from
  // an earlier read.
  ClearServerUnpackAssetsDic();
  std::string text = ReadStateFileText(address);
  if (text.empty()) {
    LoggerHelper::Warning("本地缓存的服务器资源版本信息是空的！" + address);
    return;
  }
  auto records = ParseAssetsUpdateFileJson(std::move(text));
  if (!records) {
    LoggerHelper::Error("本地缓存的服务器版本信息获取失败--->>the text is not a manifest");
    return;
  }
  AddServerUnpackAssetsDic(std::move(*records));
  LoggerHelper::Debug("本地缓存的服务器资源版本信息获取成功！");
}

bool AssetsManager::StoredServerManifestExists() const {
  std::error_code ec;
  // A folder that cannot be searched says nothing: count the list as there, unreadable.
  return std::filesystem::symlink_status(GetAssetsLocalServerUrl(), ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace VardelEngine
