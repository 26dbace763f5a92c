// GameHttpManager: the content update: version check, update list,
// comparison with the local manifests, the downloads (their files' places
// and retry rules are the ContentUpdateChain's), the dialogs of failed
// downloads and writes, and the finish.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "bridge/channel_agent.h"
#include "bridge/device_tool.h"
#include "core/logger_helper.h"
#include "core/msg_dispatch.h"
#include "loader/config.h"
#include "loader/content_signature.h"
#include "loader/game_settings.h"
#include "loader/loaded_value.h"
#include "loader/loader.h"
#include "loader/net_load_data.h"
#include "platform/files/atomic_file.h"
#include "platform/files/document_limits.h"
#include "platform/files/md5.h"
#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"
#include "ui/main_tip_manager.h"
#include "update/free_space_probe.h"
#include "update/game_http_manager.h"
#include "update/package_version.h"
#include "update/streamed_download.h"
#include "util/file_helper.h"
#include "util/main_local_msg_type.h"
#include "util/vok_json_util.h"

namespace VardelEngine {
namespace {

// `text` is channel data: a placeholder it gets wrong leaves it as it stands.
template <class T>
std::string FormatText(const std::string& text, const T& value) {
  // The text is known only at run time, so fmt checks it while formatting and throws. With the
  // value 1.5, "{0} MB" gives "1.5 MB"; "{1} MB" names an argument that does not exist and comes
  // back unchanged.
  try {
    return fmt::format(fmt::runtime(text), value);
  } catch (const fmt::format_error& error) {
    LoggerHelper::Warning("FormatText--->>" + text + ": " + error.what());
    return text;
  }
}

// The disk is full (or the quota used up): the dialog says how much room the rest needs.
bool IsOutOfSpace(const std::string& error) {
  return error.find(std::strerror(ENOSPC)) != std::string::npos ||
         error.find(std::strerror(EDQUOT)) != std::string::npos;
}

// 32 hex digits, either case: a fingerprint the bytes can be checked against.
bool IsMd5Hex(std::string_view m) {
  return m.size() == 32 &&
         std::all_of(m.begin(), m.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A statement and its signature: a few lines, far below any list.
constexpr std::size_t kListSignatureMaxBytes = 4096;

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
  if (!assetsUnpack.empty() && !ContentSignature::publicKeyHex.empty()) {
    // Same address and version query as the list, so a cache in between cannot pair them wrongly.
    std::string address = Assets().GetAssetsUpdateUrl(phpAssetsVersion);
    address.insert(std::min(address.rfind('?'), address.size()), ContentSignature::kSuffix);
    InterSource::NetLoadData::_instance().LoadUrl(
        address, LoadCallback(this, &GameHttpManager::Http_AssetsUpdateSignature_Callback), {}, kListSignatureMaxBytes);
    return;
  }
  AcceptAssetsUpdateFile();
}

void GameHttpManager::Http_AssetsUpdateSignature_Callback(const std::any& retValue, const std::any& /*param*/) {
  const std::string file = TextOf(retValue);
  ContentSignature::Statement statement;
  std::string why =
      file.empty() ? "no signature file" : ContentSignature::Verify(file, assetsUnpack, "the list", &statement);
  if (why.empty()) why = RefusedSignedVersion(statement);
  if (!why.empty()) {
    LoggerHelper::Warning("Http_AssetsUpdateFile_Callback--->>the update list is refused: " + why);
    AssetsUpdateFileFailed();
    return;
  }
  AcceptAssetsUpdateFile();
}

std::string GameHttpManager::RefusedSignedVersion(const ContentSignature::Statement& statement) const {
  // A valid older list under a newer version's address would be recorded as the newer version.
  if (statement.version != phpAssetsVersion) {
    return "it is signed for version " + statement.version + ", the server offers " + phpAssetsVersion;
  }
  const bool older = PackageVersion::Compare(PackageVersion::Operand(config::assetsVersion),
                                             PackageVersion::Operand(statement.version)) > 0;
  if (older && !statement.rollback) {
    return "its version " + statement.version + " is older than the held " + config::assetsVersion +
           " and not marked as a rollback";
  }
  if (older) {
    LoggerHelper::Warning("Http_AssetsUpdateFile_Callback--->>version " + statement.version +
                          " is a signed rollback from " + config::assetsVersion);
  }
  return {};
}

void GameHttpManager::AcceptAssetsUpdateFile() {
  if (!assetsUnpack.empty()) {
    std::future<CacheFileIndex> cacheFiles = StartCacheListing();
    if (auto records = ParseAssetsUpdateFileJson(assetsUnpack); records && !records->Empty()) {
      Assets().AddServerUnpackAssetsDic(std::move(*records));
      patchOffers_ = ReadPatchOffers(assetsUnpack);
      CheckAssetsUpdate(std::move(cacheFiles));
      return;
    }
  }
  LoggerHelper::Warning("Http_AssetsUpdateFile_Callback retValue is null! 服务器找不到文件，或者返还的数据是错误的！");
  AssetsUpdateFileFailed();
}

void GameHttpManager::AssetsUpdateFileFailed() {
  assetsUnpack.clear();
  OpenSystemTip(Text("Network_Error"), Text("Resource_File_Update_Failed"), Text("Retry"),
                [this, self = platform::Ref<GameHttpManager>(this)] {
                  if (self) R_Get_Http_AssetsUpdateFile();
                });
}

std::future<CacheFileIndex> GameHttpManager::StartCacheListing() const {
  if (chain_.state() != ContentUpdateChain::State::Idle) return {};
  return Assets().ScanCacheFiles();
}

void GameHttpManager::CheckAssetsUpdate() { CheckAssetsUpdate(std::future<CacheFileIndex>()); }

void GameHttpManager::CheckAssetsUpdate(std::future<CacheFileIndex> cacheFiles) {
  if (chain_.state() != ContentUpdateChain::State::Idle) {
    LoggerHelper::Warning("CheckAssetsUpdate--->>a download chain is running; this comparison is skipped");
    return;
  }
  LoggerHelper::Debug("对比更新文件,检测是否需要更新------------------->>>>>>.");
  SendTip(Text("Comparing_File_Lists"));
  AssetsManager& assets = Assets();
  const bool empty = assets.ServerUnpackAssetsDataDic.Empty();
  if (empty) LoggerHelper::Error("没有需要更新的文件，服务器的更新文件数据是空的(有问题)！");
  // A listing taken before files moved in is stale.
  if (KeepPreviousCacheFiles() > 0) cacheFiles = {};
  // A cache record counts only while its file is there.
  const NeedList list = assets.NeedDownloadList(cacheFiles.valid() ? std::move(cacheFiles) : assets.ScanCacheFiles());
  std::vector<std::shared_ptr<UnpackAssetsData>> files;
  files.reserve(list.Count());
  for (std::size_t i = 0; i < list.Count(); ++i) files.push_back(list.Record(i));
  curerntUpdateAssetsCount = 0;
  maxAssetsCount = static_cast<std::int32_t>(files.size());
  LoggerHelper::Debug("需要更新的文件数量:   " + std::to_string(maxAssetsCount));
  for (const auto& record : files) LoggerHelper::Debug("需要更新的文件:" + record->p);
  CurrentUpdateSize = 0;
  TotalUpdateSize = CalculateUpdateSize(files);
  if (maxAssetsCount > 0) {
    if (!HasSpaceFor(TotalUpdateSize)) {
      OpenSystemTip(Text("Title_Tip"), SpaceText(TotalUpdateSize), Text("Retry"),
                    [this, self = platform::Ref<GameHttpManager>(this)] {
                      if (self) CheckAssetsUpdate();
                    });
      return;
    }
    const bool confirm = CheckIosAuditShowConfirm();
    BeginDownloadChain(std::move(files), confirm);
    if (!confirm) {
      SendTip(Text("Now_Loading_Res"));
      NetLoadAsset(nullptr);
      return;
    }
    const std::string text = FormatText(Text("Need_download_Res"), static_cast<float>(TotalUpdateSize) / 1024 / 1024);
    OpenSystemTip(Text("File_To_Update"), text, Text("Sure"), [this, self = platform::Ref<GameHttpManager>(this)] {
      if (!self) return;
      chain_.Confirm();
      SendTip(Text("Now_Loading_Res"));
      NetLoadAsset(nullptr);
    });
    return;
  }
  if (!empty) LoggerHelper::Debug("(没有需要马上更新的资源)--------------->>>>");
  UpdateFinish();
}

std::size_t GameHttpManager::KeepPreviousCacheFiles() {
  const AssetsManager& assets = Assets();
  return cacheMove_.Run(GameSettings::APP_PATH_D + AssetsManager::CacheDirOf(config::assetsVersion),
                        GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D, assets.LocalUnpackAssetsDataDic,
                        assets.ServerUnpackAssetsDataDic);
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

std::string GameHttpManager::SpaceText(std::int64_t bytes) {
  return FormatText(Text("Disk_Space_Not_Enough"), fmt::format("{:.2f}", static_cast<double>(bytes) / pivotMB));
}

std::int64_t GameHttpManager::CalculateUpdateSize(const std::vector<std::shared_ptr<UnpackAssetsData>>& records) {
  VARDEL_MAIN_THREAD_ONLY();
  std::int64_t total = 0;
  for (const auto& record : records) {
    if (record) total += record->s;
  }
  return total;
}

void GameHttpManager::BeginDownloadChain(std::vector<std::shared_ptr<UnpackAssetsData>> files, bool confirmFirst) {
  // The records of the files about to be replaced go in one synced journal
  // write instead of one per file; those files are stale anyway.
  std::vector<std::string> replaced;
  replaced.reserve(files.size());
  for (const auto& record : files) replaced.push_back(record->p);
  Assets().DropLocalUnpackAssetsData(replaced);
  patchFailed_.clear();
  patchSavings_.clear();
  recordedSavings_ = 0;
  chain_.Begin(std::move(files), update_retry_times_max, confirmFirst, DownloadConcurrency);
  StartRoutine(RecordSyncedDownloads(++chainRun_));
}

std::int32_t GameHttpManager::update_retry_times() const {
  const auto& inFlight = chain_.inFlight();
  return inFlight.empty() ? 0 : chain_.AttemptsOf(inFlight.front()->p);
}

void GameHttpManager::NetLoadAsset(std::shared_ptr<UnpackAssetsData> record) {
  // Without a record the next queued files, as many as may be in flight;
  // with one, that queued file. Either waits while the flight is full, a
  // dialog is open or the disk lags.
  if (record) {
    if (chain_.Take(record)) StartDownload(std::move(record));
    return;
  }
  while ((record = chain_.TakeNext())) StartDownload(std::move(record));
}

void GameHttpManager::StartDownload(std::shared_ptr<UnpackAssetsData> record) {
  const std::int32_t attempts = chain_.AttemptsOf(record->p);
  const std::string& base = !config::assetsURL2.empty() && attempts % 2 == 1 ? config::assetsURL2 : config::assetsURL;
  std::string address = base + GameSettings::PLATFORM_SERVER_PATH + record->p + "?" + record->m;
  LoggerHelper::Debug("---------->>" + address);
  if (FetchPatch(record, base)) return;
  FetchWholeFile(std::move(record), address);
}

void GameHttpManager::FetchWholeFile(std::shared_ptr<UnpackAssetsData> record, const std::string& address) {
  if (record->s > StreamDownloadAbove) {
    std::shared_ptr<StreamedDownload> download = StartStream(*record, address);
    SendProgressTip(true);  // with the bytes it keeps from before
    StartRoutine(StreamAsset(std::move(record), std::move(download)));
    return;
  }
  SendProgressTip(true);
  InterSource::NetLoadData::_instance().LoadNetworkData(
      address, LoadCallback(this, &GameHttpManager::NetAssetsLoadDown), record, false, true);
}

std::shared_ptr<StreamedDownload> GameHttpManager::StartStream(const UnpackAssetsData& record,
                                                               const std::string& address) {
  const std::optional<std::string> path = AssetsManager::GetCachePath(record.p);
  if (!path) return nullptr;  // logged by GetCachePath
  // Kept bytes go on only where the whole file is checked against its MD5 at the end.
  std::optional<StreamedDownload::ResumeKey> resume;
  if (VerifyDownloadMd5 && IsMd5Hex(record.m)) resume = StreamedDownload::ResumeKey{record.p, record.m};
  std::shared_ptr<StreamedDownload> download = StreamedDownload::Start(address, *path, record.s, std::move(resume));
  if (download->resumedFrom() > 0) {
    LoggerHelper::Debug(
        fmt::format("NetAssetsLoadDown--->>{} goes on from byte {}", record.p, download->resumedFrom()));
  }
  // A retry's transfer replaces the one before, which may not have gone yet.
  std::erase_if(streams_, [&record](const Stream& stream) { return stream.record == &record; });
  streams_.push_back(Stream{&record, download});
  return download;
}

platform::Routine GameHttpManager::StreamAsset(std::shared_ptr<UnpackAssetsData> record,
                                               std::shared_ptr<StreamedDownload> download) {
  if (download) {
    while (!download->isDone()) {
      download->Bound();
      co_yield nullptr;
    }
    download->Finish();
  }
  NetAssetsStreamDown(record, download.get());
}

std::int64_t GameHttpManager::LiveUpdateSize() {
  std::int64_t arrived = 0;
  std::erase_if(streams_, [this, &arrived](const Stream& stream) {
    const std::shared_ptr<const StreamedDownload> download = stream.download.lock();
    if (!download) return true;
    // Landed files count with the chain's sums.
    const auto& inFlight = chain_.inFlight();
    const bool flying = std::any_of(inFlight.begin(), inFlight.end(),
                                    [&stream](const auto& record) { return record.get() == stream.record; });
    if (flying) arrived += static_cast<std::int64_t>(download->length());
    return false;
  });
  // Recorded and waiting for the disk: whole files, less what their patches
  // saved; in flight: what has arrived. The total already counts patches.
  return std::min(chain_.recordedBytes() - recordedSavings_ + chain_.settlingBytes() + arrived, TotalUpdateSize);
}

void GameHttpManager::SendProgressTip(bool always) {
  std::string text = Text("Now_Loading_Res") + ConvertToFileSizeString(LiveUpdateSize(), TotalUpdateSize);
  if (!always && text == lastProgressTip_) return;
  lastProgressTip_ = text;
  SendTip(text);
}

bool GameHttpManager::CheckDownload(const UnpackAssetsData& record, std::uint64_t length,
                                    const std::function<std::string()>& md5) const {
  // The list's size is for totals: a file whose fingerprint holds is kept.
  if (record.s > 0 && length != static_cast<std::uint64_t>(record.s)) {
    LoggerHelper::Warning(
        fmt::format("NetAssetsLoadDown--->>{} has {} bytes, the list says {}", record.p, length, record.s));
  }
  // Only a fingerprint that is an MD5 can be checked; any other is the
  // content build's own token, compared for equality by the manifests alone.
  if (VerifyDownloadMd5 && IsMd5Hex(record.m) && !EqualsIgnoreCase(md5(), record.m)) {
    LoggerHelper::Warning("NetAssetsLoadDown--->>" + record.p + " does not match its fingerprint " + record.m);
    return false;
  }
  return true;
}

void GameHttpManager::NetAssetsLoadDown(const std::any& retValue, const std::any& param) {
  const auto* held = std::any_cast<std::shared_ptr<UnpackAssetsData>>(&param);
  // A download of an update that has ended since.
  if (!held || !chain_.InFlight(*held)) return;
  const std::shared_ptr<UnpackAssetsData> record = *held;
  const LoadedBytes bytes = LoadedValue::Bytes(retValue);
  if (!bytes) {
    DownloadFailed(record);
    return;
  }
  const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!CheckDownload(*record, bytes->size(), [view] { return platform::Md5::Hex(view); })) {
    DownloadFailed(record);
    return;
  }
  const std::optional<std::string> path = AssetsManager::GetCachePath(record->p);
  if (!path) {  // logged by GetCachePath
    DownloadFailed(record);
    return;
  }
  if (!Assets().DropLocalUnpackAssetsData(record->p)) {
    // Fetched again on Retry, so the old record is dropped before the file changes.
    StoreFailed(record, *path, nullptr, "cannot drop the record of " + record->p + " from the cache journal");
    return;
  }
  LoggerHelper::Debug("保存更新的文件:" + *path);
  chain_.Fetched(record, *path, bytes);
  NetLoadAsset(nullptr);
}

void GameHttpManager::NetAssetsStreamDown(const std::shared_ptr<UnpackAssetsData>& record, StreamedDownload* download) {
  if (!chain_.InFlight(record)) return;
  if (!download) {  // a path that GetCachePath refused (logged)
    DownloadFailed(record);
    return;
  }
  if (const std::optional<std::string> error = download->diskError()) {
    download->Discard();
    StoreFailed(record, {}, nullptr, *error);
    return;
  }
  if (const std::optional<std::string> error = download->error()) {
    LoggerHelper::Warning("NetAssetsLoadDown--->>" + record->p + ": " + *error);
    if (!download->Resumable()) download->Discard();
    DownloadFailed(record);
    return;
  }
  if (!CheckDownload(*record, download->length(), [download] { return download->md5(); })) {
    download->Discard();
    DownloadFailed(record);
    return;
  }
  PlaceFile(record, download->TakeFile(), download->length());
}

void GameHttpManager::PlaceFile(const std::shared_ptr<UnpackAssetsData>& record,
                                std::unique_ptr<platform::AtomicFile> file, std::uint64_t length) {
  if (!Assets().DropLocalUnpackAssetsData(record->p)) {
    StoreFailed(record, {}, nullptr, "cannot drop the record of " + record->p + " from the cache journal");
    return;
  }
  LoggerHelper::Debug("保存更新的文件:" + file->target());
  std::string error;
  if (!file->Commit(&error, platform::AtomicFile::Durability::Deferred)) {
    StoreFailed(record, {}, nullptr, error);
    return;
  }
  std::error_code ec;
  if (std::filesystem::file_size(file->target(), ec) != length || ec) {
    StoreFailed(record, {}, nullptr, file->target() + " was not written whole");
    return;
  }
  chain_.Placed(record, file->target());
  NetLoadAsset(nullptr);
}

platform::Routine GameHttpManager::RecordSyncedDownloads(std::uint64_t run) {
  // From the next frame: the caller starts the chain (or asks the player first).
  co_yield nullptr;
  while (run == chainRun_ && chain_.state() != ContentUpdateChain::State::Idle) {
    chain_.CheckCounts();
    ContentUpdateChain::Settled settled = chain_.Settle();
    if (!settled.recorded.empty()) {
      Assets().SetLocalUnpackAssetsData(settled.recorded);
      curerntUpdateAssetsCount = static_cast<std::int32_t>(chain_.recorded());
      CountRecordedPatches(settled.recorded);
      CurrentUpdateSize = chain_.recordedBytes() - recordedSavings_;
    }
    if (settled.askStorage) OpenStorageDialog();
    NetLoadAsset(nullptr);
    // Between file starts only a streamed file's bytes move the line.
    if (!streams_.empty() && chain_.state() == ContentUpdateChain::State::Running && !chain_.inFlight().empty()) {
      SendProgressTip(false);
    }
    if (chain_.finished()) {
      UpdateFinish();
      co_return;
    }
    co_yield nullptr;
  }
}

void GameHttpManager::DownloadFailed(const std::shared_ptr<UnpackAssetsData>& record) {
  const std::string line = "failed to download " + record->n + "  path:" + record->p;
  switch (chain_.FetchFailed(record)) {
    case ContentUpdateChain::AfterFailure::RetryNow:
      LoggerHelper::Warning(line + "  直接重新下载!");
      NetLoadAsset(record);
      return;
    case ContentUpdateChain::AfterFailure::JoinDialog:
      LoggerHelper::Warning(line + "  (waits for the open dialog)");
      return;
    case ContentUpdateChain::AfterFailure::AskPlayer:
      break;
  }
  LoggerHelper::Warning(line + "  弹出确认框，是否重新下载!");
  const std::string text = FormatText(Text("Download_Res_Fail"), record->p);
  OpenSystemTip(Text("Download_Fail"), text, Text("Retry"), [this, self = platform::Ref<GameHttpManager>(this)] {
    if (self) ResumeDownloads();
  });
}

void GameHttpManager::StoreFailed(const std::shared_ptr<UnpackAssetsData>& record, const std::string& path,
                                  const LoadedBytes& bytes, const std::string& error) {
  LoggerHelper::Error("WriteBytes--->>" + error);
  if (chain_.StoreFailed(record, path, bytes, error)) OpenStorageDialog();
}

void GameHttpManager::OpenStorageDialog() {
  const std::string& error = chain_.storageError();
  const std::string folder = GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D;
  std::string text;
  if (IsOutOfSpace(error)) {
    text = SpaceText(chain_.bytesLeft());
  } else {
    text = FormatText(Text("Disk_Write_Fail"), folder);
  }
  MainTipParam param;
  param.isSystemTip = true;
  param.Width = 640;
  param.Height = 360;
  param.Title = Text("Title_Tip");
  param.Text = text;
  param.LButtonFont = Text("Retry");
  param.RButtonFont = Text("Download_Failed_Right");
  param.LCallBack = [this, self = platform::Ref<GameHttpManager>(this)] {
    if (self) ResumeDownloads();
  };
  param.RCallBack = [] { Zad::DeviceTool::Quit(); };
  MainTipManager::GetInstance()->OpenTip(param);
}

void GameHttpManager::ResumeDownloads() {
  chain_.Resume();
  NetLoadAsset(nullptr);
}

std::string GameHttpManager::ConvertToFileSizeString(std::int64_t current, std::int64_t total) const {
  if (CheckIosAuditShowPercent()) {
    const double ratio = total == 0 ? 0.0 : static_cast<double>(current) / static_cast<double>(total);
    // Rounds to a whole percentage: 1 of 3 prints 33%. The 15 digits hide binary rounding: 29 of
    // 100 ends as 28.999999999999996 and prints 29%.
    return fmt::format("{:.15g}%", std::nearbyint(ratio * 100.0) / 100.0 * 100.0);
  }
  // The total picks the unit for both numbers: 524288 of 1572864 shows 0.50 / 1.50 MB. The KB line
  // divides whole numbers and drops the rest, so 1536 of 4096 shows 1 / 4 KB.
  if (total >= pivotMB) {
    return fmt::format("{:.2f} / {:.2f} MB", static_cast<float>(current) / pivotMB,
                       static_cast<float>(total) / pivotMB);
  }
  if (total >= pivotKB) return fmt::format("{} / {} KB", current / pivotKB, total / pivotKB);
  return fmt::format("{} / {} B", current, total);
}

void GameHttpManager::UpdateFinish() {
  // Files still on their way only when the game modules end the update early.
  chain_.Reset("update finished");
  AssetsManager& assets = Assets();
  // What stayed behind in the previous cache folder goes with it; its records first.
  if (assets.DropLocalUnpackAssetsData(cacheMove_.LeftBehind(assets.LocalUnpackAssetsDataDic))) {
    cacheMove_.Finish(Loader::Instance().Cache().SavePath());
  }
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
  if (BootHooks* hooks = Hooks(); hooks && hooks->updateFinish) hooks->updateFinish();
}

void GameHttpManager::AssetsUpdateComplete() {
  ++curerntUpdateAssetsCount;
  if (curerntUpdateAssetsCount == maxAssetsCount) UpdateFinish();
}

}  // namespace VardelEngine
