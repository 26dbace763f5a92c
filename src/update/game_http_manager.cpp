// GameHttpManager: creation and the local phase.
#include "update/game_http_manager.h"

#include <rapidjson/document.h>

#include <utility>

#include "bridge/channel_agent.h"
#include "core/game_time_watch_log.h"
#include "core/logger_helper.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/loaded_value.h"
#include "loader/net_load_data.h"
#include "platform/files/atomic_file.h"
#include "platform/files/bounded_json.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "platform/system/log_text.h"
#include "platform/system/main_thread.h"
#include "update/manifest_format.h"
#include "util/vok_json_util.h"

namespace VardelEngine {
namespace {

// Asks for the current limits at each load, so a changed limit applies from the next request on.
std::size_t MaxBytes(platform::DocumentKind kind) { return platform::DocumentLimits::Current().MaxBytes(kind); }

}  // namespace

// Nothing is assigned to `instance` here: Awake of the added component does that, and the last
// line reads it back. Without a running player no object is made, and the result is whatever
// `instance` still refers to, null if nothing.
GameHttpManager* GameHttpManager::_instance() {
  VARDEL_MAIN_THREAD_ONLY();
  if (!instance && platform::Player::Current()) {
    platform::GameObject* object = platform::GameObject::New("GameHttpManager");
    platform::DontDestroyOnLoad(object);
    object->AddComponent<GameHttpManager>();
    LoggerHelper::Debug("GameHttpManager Instance");
  }
  return instance.get();
}

// Publishes the component for _instance() and starts the stopwatch whose readings Init and the
// load callbacks print.
void GameHttpManager::Awake() {
  instance = this;
  LoggerHelper::Debug("GameTimeWatchLog-->GameHttpManager Awake!");
  GameTimeWatchLog::GameUpdateLoadWatchStart();
}

GameHttpManager::BootHooks* GameHttpManager::Hooks() {
  platform::Player* player = platform::Player::Current();
  return player ? &player->Service<BootHooks>() : nullptr;
}

void GameHttpManager::SetDemoBuild(bool state) {
  VARDEL_MAIN_THREAD_ONLY();
  // Two cases fall through to the direct settings below: no player runs, or the boot has not
  // registered its switch. With a registered switch the call ends here, so the boot's function
  // alone decides what is set.
  if (BootHooks* hooks = Hooks(); hooks && hooks->setDemoBuild) {
    hooks->setDemoBuild(state);
    return;
  }
  GameSettings::VOK_DEMO = state;
  LoggerHelper::SetDemoBuild(state);
}

AssetsManager& GameHttpManager::Assets() { return *AssetsManager::_instance(); }

// A result that holds no text and a text of zero length both come back as "", so callers test
// empty() once for a failed read and for an empty file.
std::string GameHttpManager::TextOf(const std::any& retValue) {
  const LoadedText text = LoadedValue::Text(retValue);
  return text ? *text : std::string();
}

// Starts the chain of local reads. Each load's callback starts the next load even when its own
// read failed, and the last one calls `initCallback`; only the cache manifest is read outside that
// chain, by the direct call at the end.
void GameHttpManager::Init(platform::Delegate<void()> initCallback) {
  // Stored before the first load is requested, because the end of the chain takes the callback
  // from this field.
  InitCallback = std::move(initCallback);
  GameTimeWatchLog::GameUpdateLoadWatchPrint("GameHttpManager Init");
  // Temporaries of writes killed half-way, by an earlier run of the player.
  if (const std::size_t swept = platform::RemoveStaleAtomicTemps(GameSettings::APP_PATH_D); swept > 0) {
    LoggerHelper::Warning("GameHttpManager Init--->>removed " + std::to_string(swept) + " stale temporary files from " +
                          GameSettings::APP_PATH_D);
  }
  Init_Local_Version();
  GetAssetsLocalCacheFile();
}

void GameHttpManager::Init_Local_Version() {
  Zad::ChannelAgent::CommonUToS(Zad::ChannelUserInfo{}, "logStartCheckGameVersionClient", "1");
  const std::string address = Assets().GetVersionLocalUrl();
  LoggerHelper::Debug("本地资源版本号地址:" + address);
  // The address is passed a second time as the callback's `param`, which the local callbacks
  // ignore. The byte limit follows the kind of document: version text here, manifest or
  // configuration in the later loads.
  InterSource::NetLoadData::_instance().LoadUrl(address,
                                                LoadCallback(this, &GameHttpManager::Init_Local_Version_Callback),
                                                address, MaxBytes(platform::DocumentKind::VersionText));
  Zad::ChannelAgent::CommonUToS(Zad::ChannelUserInfo{}, "logCheckGameVersionClientSuccess", "1");
}

void GameHttpManager::GetAssetsLocalCacheFile() { Assets().ReadCacheManifest(); }

// An empty read leaves config::assetsVersion at its earlier value and still moves on to the
// package manifest.
void GameHttpManager::Init_Local_Version_Callback(const std::any& retValue, const std::any& /*param*/) {
  GameTimeWatchLog::GameUpdateLoadWatchPrint("Init_Local_Version_Callback");
  const std::string text = TextOf(retValue);
  if (text.empty()) {
    LoggerHelper::Error("Local_Version_File is null!");
  } else {
    LoggerHelper::Debug("本地资源版本号内容----------->>:" + text);
    config::assetsVersion = text;
    LoggerHelper::Debug("本地资源版本号:" + config::assetsVersion);
  }
  GetAssetsStreamingLocalFile();
}

void GameHttpManager::GetAssetsStreamingLocalFile() {
  const std::string address = Assets().GetAssetsStreamingLocalUrl();
  LoggerHelper::Debug("本地Streaming资源版本信息地址:" + address);
  InterSource::NetLoadData::_instance().LoadUrl(
      address, LoadCallback(this, &GameHttpManager::Init_Local_Streaming_Assets_File_Callback), address,
      MaxBytes(platform::DocumentKind::Manifest));
}

void GameHttpManager::Init_Local_Streaming_Assets_File_Callback(const std::any& retValue, const std::any& /*param*/) {
  GameTimeWatchLog::GameUpdateLoadWatchPrint("Init_Local_Streaming_Assets_File_Callback");
  // Cleared before the text is looked at, so a failed read or parse leaves no records of an
  // earlier run behind. The other manifest and configuration callbacks do the same with their own
  // dictionaries.
  Assets().ClearStreamingUnpackAssetsDic();
  std::string text = TextOf(retValue);
  if (text.empty()) {
    LoggerHelper::Error("本地Streaming资源版本信息获取失败");
  } else if (auto records = ParseAssetsUpdateFileJson(std::move(text))) {
    Assets().AddPackageUnpackAssetsDic(std::move(*records));
    LoggerHelper::Debug("本地Streaming资源版本信息获取成功！");
  }
  // Both branches lead to the channel configuration; the expansion-file manifest is only an extra
  // step in between, whose callback continues there itself.
  if (GameSettings::isUseObb) {
    platform::Debug::Log("obb模式,需要读取本地缓存的obb资源信息！");
    GetAssetsStreamingObbLocalFile();
  } else {
    platform::Debug::Log("(不是obb模式)不需要读取本地缓存的obb资源信息！");
    GetChannelAssetsConfigLocalFile();
  }
}

void GameHttpManager::GetAssetsStreamingObbLocalFile() {
  const std::string address = Assets().GetAssetsObbLocalUrl();
  LoggerHelper::Debug("本地obb资源版本信息地址:" + address);
  InterSource::NetLoadData::_instance().LoadUrl(
      address, LoadCallback(this, &GameHttpManager::Init_Local_Obb_Assets_File_Callback), address,
      MaxBytes(platform::DocumentKind::Manifest));
}

void GameHttpManager::Init_Local_Obb_Assets_File_Callback(const std::any& retValue, const std::any& /*param*/) {
  GameTimeWatchLog::GameUpdateLoadWatchPrint("Init_Local_Obb_Assets_File_Callback");
  Assets().ClearObbUnpackAssetsDic();
  std::string text = TextOf(retValue);
  if (text.empty()) {
    LoggerHelper::Warning("本地缓存的obb资源版本信息是空的！" + Assets().Save_Obb_Assets_Name);
  } else {
    // Taken before the parser gets the text, since the move below may leave `text` without its
    // content. Other builds skip the clipped copy and log the success line alone.
    const std::string shown = LoggerHelper::IsDemoBuild() ? platform::ClippedDocument(text) : std::string();
    if (auto records = ParseAssetsUpdateFileJson(std::move(text))) {
      Assets().AddObbUnpackAssetsDic(std::move(*records));
      LoggerHelper::Debug("本地缓存的obb资源版本信息获取成功！" + shown);
    }
  }
  GetChannelAssetsConfigLocalFile();
}

void GameHttpManager::GetChannelAssetsConfigLocalFile() {
  const std::string address = Assets().GetChannelAssetsStreamingLocalUrl();
  LoggerHelper::Debug("本地ChannelStreaming资源版本信息地址:" + address);
  InterSource::NetLoadData::_instance().LoadUrl(
      address, LoadCallback(this, &GameHttpManager::Init_Local_Streaming_ChannelAssets_File_Callback), address,
      MaxBytes(platform::DocumentKind::Config));
}

// Applies the channel configuration as well as storing it. The lookups run after the new entries
// are added, so they see this read's values, and the chain goes on to the preload texts whether or
// not the text parsed.
void GameHttpManager::Init_Local_Streaming_ChannelAssets_File_Callback(const std::any& retValue,
                                                                       const std::any& /*param*/) {
  GameTimeWatchLog::GameUpdateLoadWatchPrint("Init_Local_Streaming_ChannelAssets_File_Callback");
  AssetsManager& assets = Assets();
  assets.ClearChannelPackageAssetsDic();
  const std::string text = TextOf(retValue);
  if (text.empty()) {
    LoggerHelper::Error("本地ChannelStreaming资源版本信息获取失败");
  } else if (auto entries = ParseChannelAssetsUpdateFileJson(text)) {
    assets.AddChannelPackageAssetsDic(*entries);
    LoggerHelper::Debug("本地ChannelStreaming资源版本信息获取成功！");
  }
  // Both switches go to false first, so an entry that is missing or has another value turns off
  // what an earlier run turned on. Only a `path` of exactly "1" turns one on again: "0", "true"
  // and "" all leave it off.
  GameHttpManager::SetDemoBuild(false);
  GameSettings::SET_Intranet(false);
  if (const auto* demo = assets.GetChannelAssetsConfig("VOK_DEMO"); demo && demo->path == "1") {
    GameHttpManager::SetDemoBuild(true);
  }
  if (const auto* intranet = assets.GetChannelAssetsConfig("Intranet"); intranet && intranet->path == "1") {
    GameSettings::SET_Intranet(true);
  }
  // One entry carries two values: the channel id in `path` and the init address in `effect`.
  // Without the entry both keep what they had, unlike the two switches above.
  if (const auto* channel = assets.GetChannelAssetsConfig("ChannelInfo")) {
    Zad::ChannelAgent::mPcChannelID = channel->path;
    Zad::ChannelAgent::mPcInitUrl = channel->effect;
  }
  if (const auto* report = assets.GetChannelAssetsConfig("gamereporturl")) {
    Zad::ChannelAgent::mPcReportUrl = report->effect;
  }
  GetPreLoadConfigLocalFile();
}

void GameHttpManager::GetPreLoadConfigLocalFile() {
  const std::string address = Assets().GetPreLoadConfigLocalUrl();
  LoggerHelper::Debug("本地PreLoadConfig资源版本信息地址:" + address);
  InterSource::NetLoadData::_instance().LoadUrl(
      address, LoadCallback(this, &GameHttpManager::Init_Local_Streaming_PreLoadConfig_File_Callback), address,
      MaxBytes(platform::DocumentKind::Config));
}

// Last link of the local chain. A failed read or parse leaves the preload texts cleared, and the
// callback is still called, so the boot is not left waiting.
void GameHttpManager::Init_Local_Streaming_PreLoadConfig_File_Callback(const std::any& retValue,
                                                                       const std::any& /*param*/) {
  GameTimeWatchLog::GameUpdateLoadWatchPrint("Init_Local_Streaming_PreLoadConfig_File_Callback");
  AssetsManager& assets = Assets();
  assets.ClearPreLoadConfigAssetsDic();
  const std::string text = TextOf(retValue);
  if (text.empty()) {
    LoggerHelper::Error("本地PreLoadConfig资源版本信息获取失败");
  } else if (auto texts = ParsePreLoadConfigFileJson(text)) {
    assets.AddPreLoadConfigAssetsDic(std::move(*texts));
    LoggerHelper::Debug("本地PreLoadConfig资源版本信息获取成功！");
  }
  LoggerHelper::Debug("本地资源文件加载完成，回调成功方法！");
  // The loads may outlast the object that asked for them, so the target is checked before the
  // call. An unset callback is skipped.
  if (InitCallback && !InitCallback.IsTargetDestroyed()) InitCallback();
}

void GameHttpManager::GetAssetsLocalServerFile() { Assets().ReadStoredServerManifest(); }

std::optional<ManifestMap> GameHttpManager::ParseAssetsUpdateFileJson(std::string text) {
  VARDEL_MAIN_THREAD_ONLY();
  // The namespace is needed: inside the class the bare name finds this member first, and the call
  // would recurse without end.
  return VardelEngine::ParseAssetsUpdateFileJson(std::move(text));
}

// All or nothing: the first entry that is not an object drops those already read and gives
// nullopt. An entry's fields are looser: a missing or non-string one stays empty. Entries keep the
// order of the text, and repeated names are all kept.
std::optional<std::vector<ChannelAssetsConfigData>> GameHttpManager::ParseChannelAssetsUpdateFileJson(
    const std::string& text) {
  VARDEL_MAIN_THREAD_ONLY();
  rapidjson::Document document;
  const auto refusal = platform::ParseJson(text, platform::DocumentKind::Config, &document);
  std::string error;
  if (refusal || !document.IsArray()) {
    error = refusal.value_or("not a JSON array");
  } else {
    std::vector<ChannelAssetsConfigData> entries;
    for (const auto& element : document.GetArray()) {
      if (!element.IsObject()) {
        error = "an entry is not an object";
        break;
      }
      ChannelAssetsConfigData entry;
      // Pairs each JSON name with the field it fills, so the three share one lookup and type
      // check.
      for (auto [name, field] :
           {std::pair{"name", &entry.name}, std::pair{"path", &entry.path}, std::pair{"effect", &entry.effect}}) {
        const auto member = element.FindMember(name);
        if (member != element.MemberEnd() && member->value.IsString()) {
          // The length is passed along so that a text with an embedded zero character is not cut
          // short there.
          field->assign(member->value.GetString(), member->value.GetStringLength());
        }
      }
      entries.push_back(std::move(entry));
    }
    // An empty `error` means every entry was read. The text "[]" therefore returns an empty list,
    // which callers can tell from the nullopt of a failed parse.
    if (error.empty()) return entries;
  }
  LoggerHelper::Error("ParseChannelAssetsUpdateFileJson(解析文件失败)--->" + error);
  return std::nullopt;
}

// Turns {"a": {"content": "x"}} into the pair "a" -> "x". Stricter than the channel parser: an
// entry without "content" or a repeated key refuses the whole text, so no partial map reaches the
// caller.
std::optional<PreLoadTextMap> GameHttpManager::ParsePreLoadConfigFileJson(const std::string& text) {
  VARDEL_MAIN_THREAD_ONLY();
  rapidjson::Document document;
  const auto refusal = platform::ParseJson(text, platform::DocumentKind::Config, &document);
  std::string error;
  if (refusal || !document.IsObject()) {
    error = refusal.value_or("not a JSON object");
  } else {
    PreLoadTextMap texts;
    texts.reserve(document.MemberCount());
    for (const auto& member : document.GetObject()) {
      const std::string key(member.name.GetString(), member.name.GetStringLength());
      if (!member.value.IsObject()) {
        error = key + " is not an object";
        break;
      }
      const auto content = member.value.FindMember("content");
      if (content == member.value.MemberEnd()) {
        error = key + " has no content";
        break;
      }
      // The parsed object can hold the same key twice; emplace then inserts nothing and reports
      // false. With "a" given as "x" and again as "y", the second insert fails and the result is
      // nullopt rather than either value.
      if (!texts.emplace(key, VokJsonUtil::TextOf(content->value)).second) {
        error = key + " appears twice";
        break;
      }
    }
    if (error.empty()) return texts;
  }
  LoggerHelper::Error("ParsePreLoadConfigFileJson(解析文件失败)--->" + error);
  return std::nullopt;
}

}  // namespace VardelEngine
