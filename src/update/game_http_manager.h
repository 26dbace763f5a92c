// GameHttpManager: the update service, a component on its own persistent
// object "GameHttpManager", created on first use.
//
//   GameHttpManager::_instance()->Init(platform::Delegate<void()>(boot, &Boot::OnLocalFilesRead));
//
// This part holds the service's fields, the local phase (the content version,
// the cache, package and expansion-file manifests, the channel asset
// configuration and the preload texts, read in that order; the callback runs
// once the last has completed, whatever each read found), the stored update
// list, and the server list of the init reply (areas, pages, recommended
// server, the package on offer). Stale temporaries of killed atomic writes
// are swept from the data folder before anything is read.
//
// The network side: the init handshake (query values as they are, bytes a
// URL cannot carry percent-encoded; content addresses only http/https), the
// version checks and the package offer, and the content update: one download
// chain at a time (ContentUpdateChain, which knows where each file is), each
// file's MD5 fingerprint checked before it is written, retries alternating the two
// content servers, a free-space check before the first download, and the
// finish, which calls the boot through its BootHooks. DownloadConcurrency
// files are in flight at once, each with its own attempts. Files above
// StreamDownloadAbove stream to a temporary file (StreamedDownload), which a
// later attempt at the same fingerprint goes on from. Checked
// files are written and synced behind the flow while the next one
// downloads, and recorded as cached only once they are on disk; the finish
// waits for that. Every failure ends in a dialog whose button retries: a
// failed download after its retries, a failed write or sync at once (a
// storage dialog, whose other button quits).
//
// Thread-safety: main thread only.
#pragma once

#include <rapidjson/document.h>
#include <tsl/ordered_map.h>

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "loader/content_signature.h"
#include "loader/unpack_assets_data.h"
#include "platform/files/atomic_file.h"
#include "platform/objects/component.h"
#include "platform/objects/delegate.h"
#include "platform/objects/player_service.h"
#include "platform/system/export.h"
#include "update/assets_manager.h"
#include "update/cache_folder_move.h"
#include "update/content_update_chain.h"
#include "update/patch_offers.h"
#include "update/server_list.h"

namespace VardelEngine {

class StreamedDownload;

class VARDEL_API GameHttpManager : public platform::Component {
 public:
  using JsonDocument = std::shared_ptr<const rapidjson::Value>;

  static inline platform::Ref<GameHttpManager> instance;
  // Creates the object "GameHttpManager" with the component on first use.
  static GameHttpManager* _instance();

  std::vector<std::int32_t> roleServerIdList;
  platform::Delegate<void()> InitCallback;
  std::string default_url;
  std::string server_record_url;
  std::string init_url;
  std::shared_ptr<const rapidjson::Document> serverAllJson;
  JsonDocument param_listJson;
  JsonDocument switch_listJson;
  JsonDocument server_infoJson;
  JsonDocument version_infoJson;
  JsonDocument package_infoJson;
  JsonDocument assets_infoJson;
  JsonDocument pay_infoJson;
  std::optional<std::string> merge_spid;
  JsonDocument page_server_infoJson;
  std::string phpAssetsVersion;
  std::int64_t TotalUpdateSize = 0;
  std::int64_t CurrentUpdateSize = 0;
  // The files still to download, next first (the chain's queue).
  const std::deque<std::shared_ptr<UnpackAssetsData>>& needDown() const { return chain_.queue(); }
  // Failed attempts of the file in flight.
  std::int32_t update_retry_times() const;
  std::int32_t update_retry_times_max = 4;
  std::optional<GamePackageInfo> packageInfo;
  static inline std::optional<std::vector<ServerInfo>> ServerInfoList = std::vector<ServerInfo>{};
  tsl::ordered_map<std::string, ServerPageData> serverPageDic;
  std::string assetsUnpack;
  std::int32_t curerntUpdateAssetsCount = 0;
  std::int32_t maxAssetsCount = 0;
  static constexpr std::int32_t pivotKB = 1024;
  static constexpr std::int32_t pivotMB = 1048576;

  // What the boot lends the update service (it cannot reach the boot):
  // registered by the boot's creation step, dropped by its destruction.
  struct BootHooks : platform::PlayerService {
    // The settings component's demonstration switch, which also starts the
    // log copy.
    std::function<void(bool)> setDemoBuild;
    // The boot's finish step.
    std::function<void()> updateFinish;
  };
  // The running player's hooks, made on first use; null without a player.
  static BootHooks* Hooks();

  // Switches the demonstration build on or off (the channel asset
  // configuration's "VOK_DEMO"), through the boot's switch; without it the
  // flag and the logger's gate are set here.
  static void SetDemoBuild(bool state);

  // Local phase.
  void Init(platform::Delegate<void()> initCallback);
  void Init_Local_Version();
  void Init_Local_Version_Callback(const std::any& retValue, const std::any& param);
  void GetAssetsLocalCacheFile();
  void GetAssetsStreamingLocalFile();
  void Init_Local_Streaming_Assets_File_Callback(const std::any& retValue, const std::any& param);
  void GetAssetsStreamingObbLocalFile();
  void Init_Local_Obb_Assets_File_Callback(const std::any& retValue, const std::any& param);
  void GetChannelAssetsConfigLocalFile();
  void Init_Local_Streaming_ChannelAssets_File_Callback(const std::any& retValue, const std::any& param);
  void GetPreLoadConfigLocalFile();
  void Init_Local_Streaming_PreLoadConfig_File_Callback(const std::any& retValue, const std::any& param);
  // Stored update list -> server manifest map (when the content version did not change).
  void GetAssetsLocalServerFile();

  // Parsers; nullopt (logged) when the text does not parse.
  static std::optional<ManifestMap> ParseAssetsUpdateFileJson(std::string text);
  static std::optional<std::vector<ChannelAssetsConfigData>> ParseChannelAssetsUpdateFileJson(const std::string& text);
  static std::optional<PreLoadTextMap> ParsePreLoadConfigFileJson(const std::string& text);

  // Server list and package.
  bool ParseServerListInfo();
  std::optional<std::vector<ServerInfo>> ParseServerArea();
  std::optional<ServerItem> FindRecommendServer() const;
  std::optional<ServerItem> FindServer(std::int32_t serverid) const;
  std::optional<GamePackageInfo> ParsePackageInfo() const;
  bool ParsePackageInfoInfo();

  // Init handshake.
  void Get_Http_InitInfo();
  void R_Get_Http_InitInfo();
  std::string GetInitHttpUrl();
  static std::string GetDomainName();
  void Http_InitInfo_Callback(const std::any& retValue, const std::any& param);
  bool CheckPHPIsFaile(const std::string& jsonStr);
  bool ParseHttpInitJson(const std::string& jsonStr);
  static void SetServerPath();
  void HttpInitSucceed();
  void Get_Http_InitInfoAgain();
  void Http_InitInfoAgain_Callback(const std::any& retValue, const std::any& param);

  // Switches of the init reply; a missing or non-boolean switch reads false.
  bool GetPHPSwitchListState(const std::string& key) const;
  bool CheckIsOpenLoadingProgress() const;
  // Hands CheckIsOpenLoadingProgress() to the loading screen (LauncherData).
  void PublishLoadingProgress() const;
  bool CheckIsIosAuditing() const;
  bool CheckIosAuditShowConfirm() const;
  bool CheckIosAuditShowPercent() const;

  // Versions and the package offer.
  static bool CheckVersion(const std::string& currentVersion, const std::string& serverVersion);
  static bool CheckAssetsVersion(const std::string& currentVersion, const std::string& serverVersion);
  bool CheckApkVersionUpdate();
  bool CheckApkVersionUpdateByVerifyLogin(const std::string& serverVersion);
  bool CheckResVersionUpdateByVerifyLogin(const std::string& serverVersion);

  // Content update.
  bool CheckAssetsVersionUpdate();
  void Get_Http_AssetsUpdateFile();
  void R_Get_Http_AssetsUpdateFile();
  void Http_AssetsUpdateFile_Callback(const std::any& retValue, const std::any& param);
  // With a content signing key: the list's "<list>.sig", checked before the list is read.
  void Http_AssetsUpdateSignature_Callback(const std::any& retValue, const std::any& param);
  void CheckAssetsUpdate();
  static std::int64_t CalculateUpdateSize(const std::vector<std::shared_ptr<UnpackAssetsData>>& records);
  void NetLoadAsset(std::shared_ptr<UnpackAssetsData> record);
  void NetAssetsLoadDown(const std::any& retValue, const std::any& param);
  std::string ConvertToFileSizeString(std::int64_t current, std::int64_t total) const;
  void UpdateFinish();
  void AssetsUpdateComplete();
  static std::string get_uft8(const std::string& text) { return text; }

  // Where each file of the running update is.
  const ContentUpdateChain& chain() const { return chain_; }

  // Downloaded files must match a fingerprint that is an MD5.
  static inline bool VerifyDownloadMd5 = true;
  // Files larger than this stream to a temporary file in the cache folder,
  // their MD5 computed as the bytes arrive, instead of sitting in memory.
  static inline std::int64_t StreamDownloadAbove = std::int64_t{8} << 20;
  // Content files in flight at once ("download_concurrency"); 1 downloads
  // them one after the other in the list's order.
  static inline std::int32_t DownloadConcurrency = 1;
  // A changed file whose old copy the device holds comes as a patch when the
  // list offers one (setting "download_patches").
  static inline bool DownloadPatches = true;

  void Awake() override;

 private:
  // The preload text of `key`, or "".
  static std::string Text(const std::string& key);
  // A one-button system tip of 640 x 360.
  static void OpenSystemTip(const std::string& title, const std::string& text, const std::string& caption,
                            std::function<void()> onPress, std::int32_t fontSize = 0);
  bool CheckPHPIsFaile(const std::string& jsonStr, void (GameHttpManager::*retry)());
  void OfferPackage(const std::string& message, const std::string& offeredNumber);
  void StartPackageDownload(const std::string& offeredNumber);
  static void SendTip(const std::string& text);
  // Drops the records of the files to fetch, queues them and starts recording synced ones.
  void BeginDownloadChain(std::vector<std::shared_ptr<UnpackAssetsData>> files, bool confirmFirst);
  // Sends the request of a file the chain has put in flight.
  void StartDownload(std::shared_ptr<UnpackAssetsData> record);
  // The transfer of a streamed file, or null for a path GetCachePath refuses.
  std::shared_ptr<StreamedDownload> StartStream(const UnpackAssetsData& record, const std::string& address);
  platform::Routine StreamAsset(std::shared_ptr<UnpackAssetsData> record, std::shared_ptr<StreamedDownload> download);
  // The status line's bytes: files recorded or on their way to the disk,
  // and what has arrived of the streamed files in flight.
  std::int64_t LiveUpdateSize();
  // The download status line: at a file's start, and between frames when its text has changed.
  void SendProgressTip(bool always);
  platform::Routine StreamAsset(std::shared_ptr<UnpackAssetsData> record, std::string address);
  // The file in flight, whole: in memory, or streamed when it is large.
  void FetchWholeFile(std::shared_ptr<UnpackAssetsData> record, const std::string& address);
  // The file in flight as a patch to a copy the device holds (game_http_manager_patch.cpp);
  // false when none applies. A patch that fails falls back to the whole file.
  bool FetchPatch(const std::shared_ptr<UnpackAssetsData>& record, const std::string& base);
  platform::Routine PatchAsset(std::shared_ptr<UnpackAssetsData> record, PatchOffer offer, std::string reference,
                               std::string base);
  void PatchFailed(const std::shared_ptr<UnpackAssetsData>& record, const std::string& base, const std::string& why);
  void NetAssetsStreamDown(const std::shared_ptr<UnpackAssetsData>& record, StreamedDownload* download);
  // A checked file of `length` bytes in its temporary file: committed, then synced and recorded.
  void PlaceFile(const std::shared_ptr<UnpackAssetsData>& record, std::unique_ptr<platform::AtomicFile> file,
                 std::uint64_t length);
  // Fingerprint `m` where it is an MD5; a length other than `s` is only a
  // warning. False (logged) when the bytes are refused.
  bool CheckDownload(const UnpackAssetsData& record, std::uint64_t length,
                     const std::function<std::string()>& md5) const;
  // A failed download: retried at once, or the dialog.
  void DownloadFailed(const std::shared_ptr<UnpackAssetsData>& record);
  // A failed write: no download attempt, the storage dialog.
  void StoreFailed(const std::shared_ptr<UnpackAssetsData>& record, const std::string& path,
                   const std::shared_ptr<std::vector<std::uint8_t>>& bytes, const std::string& error);
  void OpenStorageDialog();
  // A dialog's retry.
  void ResumeDownloads();
  bool HasSpaceFor(std::int64_t bytes) const;
  // The too-small-disk message for `bytes` still to store.
  static std::string SpaceText(std::int64_t bytes);
  // Why a list signed for `statement` is refused here, or empty.
  std::string RefusedSignedVersion(const ContentSignature::Statement& statement) const;
  // Reads the fetched list and starts the comparison, or the list's dialog.
  void AcceptAssetsUpdateFile();
  void AssetsUpdateFileFailed();
  // The cache folder listed on a worker while an update list is read; none
  // while a chain runs (its comparison is skipped).
  std::future<CacheFileIndex> StartCacheListing() const;
  // The comparison with that listing, or with one started here when it is none.
  void CheckAssetsUpdate(std::future<CacheFileIndex> cacheFiles);
  // A version with another cache folder than the held one's takes over the
  // files they share; how many moved.
  std::size_t KeepPreviousCacheFiles();
  // Records the files whose write and sync are done, opens the storage
  // dialog, starts the next download; finishes once all are in. Ends when
  // the chain `run` is over.
  platform::Routine RecordSyncedDownloads(std::uint64_t run);

  // Whether this run has read a server content version.
  bool phpVersionRead_ = false;
  ContentUpdateChain chain_;
  std::uint64_t chainRun_ = 0;
  CacheFolderMove cacheMove_;
  // Streamed downloads, owned by their routines, for the live status line.
  struct Stream {
    const UnpackAssetsData* record;  // compared only, never read
    std::weak_ptr<const StreamedDownload> download;
  };
  std::vector<Stream> streams_;
  std::string lastProgressTip_;
  // The patches of the accepted list, and the files whose patch failed in this update.
  PatchOffers patchOffers_;
  std::vector<std::string> patchFailed_;
  // Per file coming as a patch: its size less the patch's, which the
  // progress does not count; and that sum over the recorded files.
  std::unordered_map<std::string, std::int64_t> patchSavings_;
  std::int64_t recordedSavings_ = 0;
  void CountRecordedPatches(const std::vector<std::shared_ptr<UnpackAssetsData>>& recorded);

  static AssetsManager& Assets();
  // The text of a completed text load, or empty.
  static std::string TextOf(const std::any& retValue);
};

}  // namespace VardelEngine
