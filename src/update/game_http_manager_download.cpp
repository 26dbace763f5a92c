// GameHttpManager: the content update: version check, update list,
// comparison with the local manifests, one download at a time with retries
// alternating between the two content servers, and the finish.
#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "bridge/channel_agent.h"
#include "core/logger_helper.h"
#include "core/msg_dispatch.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/loaded_value.h"
#include "loader/net_load_data.h"
#include "platform/atomic_file.h"
#include "platform/console_log.h"
#include "platform/document_limits.h"
#include "platform/md5.h"
#include "update/free_space_probe.h"
#include "update/game_http_manager.h"
#include "update/streamed_download.h"
#include "util/file_helper.h"
#include "util/main_local_msg_type.h"
#include "util/vok_json_util.h"

namespace VardelEngine {
namespace {

// `text` is channel data: a placeholder it gets wrong leaves it as it stands.
template <class T>
std::string FormatText(const std::string& text, const T& value) {
  try {
    return fmt::format(fmt::runtime(text), value);
  } catch (const fmt::format_error& error) {
    LoggerHelper::Warning("FormatText--->>" + text + ": " + error.what());
    return text;
  }
}

// Checked bytes waiting for the disk past which the next download waits.
constexpr std::size_t kWriteBehindBytes = std::size_t{16} << 20;

// The message of the too-small-disk dialog when the channel's texts have none.
constexpr const char* kDiskSpaceNotEnough = "存储空间不足，需要{0}MB可用空间，请清理后重试";

}  // namespace

void GameHttpManager::SendTip(const std::string& text) {
  MsgDispatch::SendMsg(MsgId{std::int32_t{MainLocalMsgType::UPDATE_LOADING_TIP}}, text);
}

bool GameHttpManager::CheckAssetsVersionUpdate() {
  if (!switch_listJson) {
    LoggerHelper::Debug("不用更新资源! switch_listJson is null!");
    return false;
  }
  SendTip(Text("Check_Local_Res_Ing"));
  phpAssetsVersion = config::assetsVersion;
  if (assets_infoJson) phpAssetsVersion = VokJsonUtil::GetString(assets_infoJson.get(), "version");
  phpVersionRead_ = true;
  if (!GetPHPSwitchListState("update_assets")) {
    LoggerHelper::Debug("不用更新资源! update_assets is false!");
    return false;
  }
  platform::Debug::Log("Check---->CheckAssetsVersionUpdate:True-->" + phpAssetsVersion);
  if (CheckAssetsVersion(config::assetsVersion, phpAssetsVersion)) {
    if (!config::assetsURL.empty()) {
      LoggerHelper::Debug("需要更新资源! update_assets is true! url=" + Assets().GetAssetsUpdateUrl(phpAssetsVersion));
      return true;
    }
    LoggerHelper::Debug("不用更新资源! update_url is null!");
    return false;
  }
  LoggerHelper::Debug("不用更新资源! 是最新版本!" + config::assetsVersion + "   " + phpAssetsVersion);
  return false;
}

void GameHttpManager::Get_Http_AssetsUpdateFile() {
  const std::string address = Assets().GetAssetsUpdateUrl(phpAssetsVersion);
  LoggerHelper::Debug("去服务器获取最新的资源更新列表! 服务器资源版本地址:" + address);
  InterSource::NetLoadData::_instance().LoadUrl(
      address, LoadCallback(this, &GameHttpManager::Http_AssetsUpdateFile_Callback), {},
      platform::DocumentLimits::Current().MaxBytes(platform::DocumentKind::UpdateList));
}

void GameHttpManager::R_Get_Http_AssetsUpdateFile() { Get_Http_AssetsUpdateFile(); }

void GameHttpManager::Http_AssetsUpdateFile_Callback(const std::any& retValue, const std::any& /*param*/) {
  assetsUnpack = TextOf(retValue);
  Assets().ClearServerUnpackAssetsDic();
  if (!assetsUnpack.empty()) {
    std::future<CacheFileIndex> cacheFiles = StartCacheListing();
    if (auto records = ParseAssetsUpdateFileJson(assetsUnpack); records && !records->Empty()) {
      Assets().AddServerUnpackAssetsDic(std::move(*records));
      CheckAssetsUpdate(std::move(cacheFiles));
      return;
    }
  }
  assetsUnpack.clear();
  LoggerHelper::Warning("Http_AssetsUpdateFile_Callback retValue is null! 服务器找不到文件，或者返还的数据是错误的！");
  OpenSystemTip(Text("Network_Error"), Text("Resource_File_Update_Failed"), Text("Retry"),
                [this, self = platform::Ref<GameHttpManager>(this)] {
                  if (self) R_Get_Http_AssetsUpdateFile();
                });
}

std::future<CacheFileIndex> GameHttpManager::StartCacheListing() const {
  if (chainRunning_) return {};
  return Assets().ScanCacheFiles();
}

void GameHttpManager::CheckAssetsUpdate() { CheckAssetsUpdate(std::future<CacheFileIndex>()); }

void GameHttpManager::CheckAssetsUpdate(std::future<CacheFileIndex> cacheFiles) {
  if (chainRunning_) {
    LoggerHelper::Warning("CheckAssetsUpdate--->>a download chain is running; this comparison is skipped");
    return;
  }
  LoggerHelper::Debug("对比更新文件,检测是否需要更新------------------->>>>>>.");
  SendTip(Text("Comparing_File_Lists"));
  needDown.clear();
  AssetsManager& assets = Assets();
  const bool empty = assets.ServerUnpackAssetsDataDic.Empty();
  if (empty) LoggerHelper::Error("没有需要更新的文件，服务器的更新文件数据是空的(有问题)！");
  // A cache record counts only while its file is there.
  const NeedList list = assets.NeedDownloadList(cacheFiles.valid() ? std::move(cacheFiles) : assets.ScanCacheFiles());
  needDown.reserve(list.Count());
  for (std::size_t i = 0; i < list.Count(); ++i) needDown.push_back(list.Record(i));
  curerntUpdateAssetsCount = 0;
  maxAssetsCount = static_cast<std::int32_t>(needDown.size());
  LoggerHelper::Debug("需要更新的文件数量:   " + std::to_string(maxAssetsCount));
  for (const auto& record : needDown) LoggerHelper::Debug("需要更新的文件:" + record->p);
  CurrentUpdateSize = 0;
  TotalUpdateSize = CalculateUpdateSize(needDown);
  if (maxAssetsCount > 0) {
    if (!HasSpaceFor(TotalUpdateSize)) {
      // Our own text, which older channel texts lack.
      std::string message = Text("Disk_Space_Not_Enough");
      if (message.empty()) message = kDiskSpaceNotEnough;
      const std::string text =
          FormatText(message, fmt::format("{:.2f}", static_cast<double>(TotalUpdateSize) / pivotMB));
      OpenSystemTip(Text("Title_Tip"), text, Text("Retry"), [this, self = platform::Ref<GameHttpManager>(this)] {
        if (self) CheckAssetsUpdate();
      });
      return;
    }
    chainRunning_ = true;
    BeginDownloadChain();
    if (!CheckIosAuditShowConfirm()) {
      SendTip(Text("Now_Loading_Res"));
      NetLoadAsset(nullptr);
      return;
    }
    const std::string text = FormatText(Text("Need_download_Res"), static_cast<float>(TotalUpdateSize) / 1024 / 1024);
    askingPlayer_ = true;
    OpenSystemTip(Text("File_To_Update"), text, Text("Sure"), [this, self = platform::Ref<GameHttpManager>(this)] {
      if (!self) return;
      askingPlayer_ = false;
      SendTip(Text("Now_Loading_Res"));
      NetLoadAsset(nullptr);
    });
    return;
  }
  if (!empty) LoggerHelper::Debug("(没有需要马上更新的资源)--------------->>>>");
  UpdateFinish();
}

bool GameHttpManager::HasSpaceFor(std::int64_t bytes) const {
  const std::optional<std::uint64_t> available = FreeSpaceOf(GameSettings::APP_PATH_D);
  // Unknown (logged by the probe): the writes themselves will tell. Nothing to
  // store needs no room (and a negative total is never read as a huge one).
  if (!available || bytes <= 0 || *available >= static_cast<std::uint64_t>(bytes)) return true;
  LoggerHelper::Error(fmt::format("CheckAssetsUpdate--->>{} bytes to download, {} free in {}", bytes, *available,
                                  GameSettings::APP_PATH_D));
  return false;
}

std::int64_t GameHttpManager::CalculateUpdateSize(const std::vector<std::shared_ptr<UnpackAssetsData>>& records) {
  std::int64_t total = 0;
  for (const auto& record : records) {
    if (record) total += record->s;
  }
  return total;
}

void GameHttpManager::BeginDownloadChain() {
  // The records of the files about to be replaced go in one synced journal
  // write instead of one per file; those files are stale anyway.
  std::vector<std::string> replaced;
  for (const auto& record : needDown) replaced.push_back(record->p);
  Assets().DropLocalUnpackAssetsData(replaced);
  if (!cacheWriter_) cacheWriter_ = std::make_unique<platform::BackgroundWriter>();
  storeFailures_ = 0;
  StartRoutine(RecordSyncedDownloads());
}

void GameHttpManager::NetLoadAsset(std::shared_ptr<UnpackAssetsData> record) {
  if (!record) {
    if (downloading_) return;  // one file in flight at a time; the next follows it
    update_retry_times = 0;
    if (needDown.empty()) return;
    record = needDown.front();
    needDown.erase(needDown.begin());
  }
  const std::string& base =
      !config::assetsURL2.empty() && update_retry_times % 2 == 1 ? config::assetsURL2 : config::assetsURL;
  std::string address = base + GameSettings::PLATFORM_SERVER_PATH + record->p + "?" + record->m;
  LoggerHelper::Debug("---------->>" + address);
  SendTip(Text("Now_Loading_Res") + ConvertToFileSizeString(CurrentUpdateSize, TotalUpdateSize));
  downloading_ = true;
  if (record->s > StreamDownloadAbove) {
    StartRoutine(StreamAsset(std::move(record), std::move(address)));
    return;
  }
  InterSource::NetLoadData::_instance().LoadNetworkData(
      address, LoadCallback(this, &GameHttpManager::NetAssetsLoadDown), record, false, true);
}

platform::Routine GameHttpManager::StreamAsset(std::shared_ptr<UnpackAssetsData> record, std::string address) {
  std::unique_ptr<StreamedDownload> download;
  if (const std::optional<std::string> path = AssetsManager::GetCachePath(record->p)) {
    download = StreamedDownload::Start(address, *path, record->s);
    if (!download->isDone()) co_yield download->request();
  }
  NetAssetsStreamDown(record, download.get());
}

bool GameHttpManager::CheckDownload(const UnpackAssetsData& record, std::uint64_t length,
                                    const std::function<std::string()>& md5) const {
  if (record.s > 0 && length != static_cast<std::uint64_t>(record.s)) {
    LoggerHelper::Warning(
        fmt::format("NetAssetsLoadDown--->>{} has {} bytes, the list says {}", record.p, length, record.s));
    return false;
  }
  if (VerifyDownloadMd5 && md5() != record.m) {
    LoggerHelper::Warning("NetAssetsLoadDown--->>" + record.p + " does not match its fingerprint " + record.m);
    return false;
  }
  return true;
}

bool GameHttpManager::StoreDownload(const UnpackAssetsData& record, const LoadedBytes& bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!CheckDownload(record, bytes->size(), [view] { return platform::Md5::Hex(view); })) return false;
  const std::optional<std::string> path = AssetsManager::GetCachePath(record.p);
  if (!path) return false;  // logged by GetCachePath
  if (!Assets().DropLocalUnpackAssetsData(record.p)) return false;
  LoggerHelper::Debug("保存更新的文件:" + *path);
  unsynced_.push_back(Unsynced{CacheWriter().Write(*path, bytes), std::make_shared<UnpackAssetsData>(record)});
  return true;
}

bool GameHttpManager::StoreStreamed(const UnpackAssetsData& record, StreamedDownload& download) {
  if (const std::optional<std::string> error = download.error()) {
    LoggerHelper::Warning("NetAssetsLoadDown--->>" + record.p + ": " + *error);
    return false;
  }
  if (!CheckDownload(record, download.length(), [&download] { return download.md5(); })) return false;
  const std::unique_ptr<platform::AtomicFile> file = download.TakeFile();
  if (!Assets().DropLocalUnpackAssetsData(record.p)) return false;
  LoggerHelper::Debug("保存更新的文件:" + file->target());
  std::string error;
  if (!file->Commit(&error, platform::AtomicFile::Durability::Deferred)) {
    LoggerHelper::Error("WriteBytes--->>" + error);
    return false;
  }
  std::error_code ec;
  if (std::filesystem::file_size(file->target(), ec) != download.length() || ec) {
    LoggerHelper::Error("NetAssetsLoadDown--->>" + file->target() + " was not written whole");
    return false;
  }
  unsynced_.push_back(Unsynced{CacheWriter().Sync(file->target()), std::make_shared<UnpackAssetsData>(record)});
  return true;
}

platform::BackgroundWriter& GameHttpManager::CacheWriter() {
  if (!cacheWriter_) cacheWriter_ = std::make_unique<platform::BackgroundWriter>();
  return *cacheWriter_;
}

void GameHttpManager::NetAssetsLoadDown(const std::any& retValue, const std::any& param) {
  const auto* held = std::any_cast<std::shared_ptr<UnpackAssetsData>>(&param);
  if (!held || !*held) return;
  downloading_ = false;
  const std::shared_ptr<UnpackAssetsData> record = *held;
  const LoadedBytes bytes = LoadedValue::Bytes(retValue);
  if (!bytes || !StoreDownload(*record, bytes)) {
    RetryDownload(record);
    return;
  }
  DownloadStored(*record);
}

void GameHttpManager::NetAssetsStreamDown(const std::shared_ptr<UnpackAssetsData>& record, StreamedDownload* download) {
  downloading_ = false;
  if (!download || !StoreStreamed(*record, *download)) {
    RetryDownload(record);
    return;
  }
  DownloadStored(*record);
}

void GameHttpManager::DownloadStored(const UnpackAssetsData& record) {
  CurrentUpdateSize += record.s;
  // Bytes waiting for the disk count against memory: past the bound the
  // next file waits until the writer caught up (RecordSyncedDownloads).
  if (!askingPlayer_ && CacheWriter().queuedBytes() <= kWriteBehindBytes) NetLoadAsset(nullptr);
  ++curerntUpdateAssetsCount;
}

platform::Routine GameHttpManager::RecordSyncedDownloads() {
  // From the next frame: the caller starts the chain (or asks the player first).
  co_yield nullptr;
  while (chainRunning_) {
    RecordSynced();
    if (!downloading_ && !askingPlayer_ && !needDown.empty() && CacheWriter().queuedBytes() <= kWriteBehindBytes) {
      NetLoadAsset(nullptr);
    }
    if (curerntUpdateAssetsCount >= maxAssetsCount && unsynced_.empty()) {
      UpdateFinish();
      co_return;
    }
    co_yield nullptr;
  }
}

void GameHttpManager::RecordSynced() {
  std::vector<std::shared_ptr<UnpackAssetsData>> synced;
  while (!unsynced_.empty()) {
    const std::optional<platform::BackgroundWriter::Verdict> verdict = CacheWriter().Check(unsynced_.front().ticket);
    if (!verdict) break;
    const std::shared_ptr<UnpackAssetsData> record = std::move(unsynced_.front().record);
    unsynced_.pop_front();
    if (verdict->ok) {
      storeFailures_ = 0;
      synced.push_back(record);
      continue;
    }
    // Not written, or its bytes may not survive a crash: fetched again, and
    // after as many failures in a row as a download may have, the player
    // is asked (the disk may be full).
    LoggerHelper::Error("WriteBytes--->>" + verdict->error);
    --curerntUpdateAssetsCount;
    CurrentUpdateSize -= record->s;
    if (++storeFailures_ > update_retry_times_max) {
      update_retry_times = update_retry_times_max;
      if (!askingPlayer_) RetryDownload(record);
      continue;
    }
    needDown.insert(needDown.begin(), record);
  }
  Assets().SetLocalUnpackAssetsData(synced);
}

void GameHttpManager::RetryDownload(const std::shared_ptr<UnpackAssetsData>& record) {
  ++update_retry_times;
  const std::string line = "failed to download " + record->n + "  path:" + record->p;
  if (update_retry_times <= update_retry_times_max) {
    LoggerHelper::Warning(line + "  直接重新下载!");
    NetLoadAsset(record);
    return;
  }
  LoggerHelper::Warning(line + "  弹出确认框，是否重新下载!");
  askingPlayer_ = true;
  const std::string text = FormatText(Text("Download_Res_Fail"), record->p);
  OpenSystemTip(Text("Download_Fail"), text, Text("Retry"),
                [this, record, self = platform::Ref<GameHttpManager>(this)] {
                  if (!self) return;
                  askingPlayer_ = false;
                  update_retry_times = 0;
                  if (downloading_) {
                    needDown.insert(needDown.begin(), record);  // after the file in flight
                  } else {
                    NetLoadAsset(record);
                  }
                });
}

std::string GameHttpManager::ConvertToFileSizeString(std::int64_t current, std::int64_t total) const {
  if (CheckIosAuditShowPercent()) {
    const double ratio = total == 0 ? 0.0 : static_cast<double>(current) / static_cast<double>(total);
    return fmt::format("{:.15g}%", std::nearbyint(ratio * 100.0) / 100.0 * 100.0);
  }
  if (total >= pivotMB) {
    return fmt::format("{:.2f} / {:.2f} MB", static_cast<float>(current) / pivotMB,
                       static_cast<float>(total) / pivotMB);
  }
  if (total >= pivotKB) return fmt::format("{} / {} KB", current / pivotKB, total / pivotKB);
  return fmt::format("{} / {} B", current, total);
}

void GameHttpManager::UpdateFinish() {
  chainRunning_ = false;
  unsynced_.clear();  // only when the game modules end the update early
  cacheWriter_.reset();
  AssetsManager& assets = Assets();
  const bool listStored = assetsUnpack.empty() || assets.Save_Server_Assets_Unpack(assetsUnpack);
  assets.Save_Local_Assets_Unpack();
  // Without a server version read in this run the device holds the current one.
  if (phpVersionRead_) config::assetsVersion = phpAssetsVersion;
  Zad::ChannelAgent::CommonUToS(Zad::ChannelUserInfo{}, "logDownloadResourceSuccess", "1");
  // A stored version whose list is not stored would make the next start
  // compare the old list with the new files; without it the list is fetched again.
  if (listStored) {
    assets.Save_Local_Version();
  } else {
    LoggerHelper::Error("UpdateFinish--->>the update list was not stored; the version file is kept");
  }
  if (BootUpdateFinishHook) BootUpdateFinishHook();
}

void GameHttpManager::AssetsUpdateComplete() {
  ++curerntUpdateAssetsCount;
  if (curerntUpdateAssetsCount == maxAssetsCount) UpdateFinish();
}

}  // namespace VardelEngine
