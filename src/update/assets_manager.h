// AssetsManager: the manifests in memory, the files that hold them, and the
// path resolution every asset load goes through. A component on its own
// persistent object "AssetsManager", created on first use.
//
//   auto* assets = AssetsManager::_instance();
//   std::optional<std::string> url;
//   bool isSave = false;
//   auto record = assets->CheckAssetUrl("ab/hero.assetbundle", &url, &isSave);
//   assets->Save_Local_Assets_Unpack();   // cache manifest -> data folder
//
// Four manifest maps keyed by logical path: package (T), expansion file (O),
// cache (L: files in the download cache in the version they were stored) and
// server (S: the content server's current update list). The cache manifest
// has a journal beside it (cache_journal.h): every change to a cache file is
// journalled before and after, replayed when the manifest is read and folded
// into the manifest when it is saved. Nothing writes the cache manifest until
// it has been read (or found missing), so an early pause keeps its records.
// State files are written atomically; a failed write keeps the old file and
// is reported without the success line.
//
// While it lives the component is the loader's AssetPathResolver.
//
// Thread-safety: main thread only.
#pragma once

#include <tsl/ordered_map.h>

#include <any>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "loader/launcher_data.h"
#include "loader/load_callback.h"
#include "loader/unpack_assets_data.h"
#include "loader/www_enum.h"
#include "platform/objects/component.h"
#include "platform/objects/routine.h"
#include "platform/system/export.h"
#include "update/cache_file_index.h"
#include "update/cache_journal.h"
#include "update/manifest_compare.h"
#include "update/manifest_map.h"

namespace VardelEngine {

struct VARDEL_API ChannelAssetsConfigData {
  std::string name;
  std::string path;
  std::string effect;
  // STREAM_PATH_D + channel asset folder + path.
  std::string GetPath() const;
  template <class V>
  void VisitFields(V& v) {
    v("name", name);
    v("path", path);
    v("effect", effect);
  }
};

// Defined for the game-logic modules; the launcher does not use it.
struct VARDEL_API ChannelPreLoadConfigData {
  std::string key;
  std::string value;
};

class VARDEL_API AssetsManager : public platform::Component {
 public:
  static inline platform::Ref<AssetsManager> instance;
  // Creates the object "AssetsManager" with the component on first use.
  static AssetsManager* _instance();

  static inline const std::string ab_dir = "ab/";
  static inline const std::string map_dir = "map/";
  static inline const std::string channelassets_dir = "channelassets/";
  static inline const std::string channelassets_path = "assetsconfig.json";
  static inline const std::string pre_load_configuration_path = "pre_load_configuration.json";
  static inline const std::string jsondb_path = "json/jsondb.assetbundle";
  static inline const std::string patch_path = "patch/patch_p1.lua.txt";
  static inline const std::string data_GoodIconPath = "data/i/";
  static inline const std::string data_SkillIcon = "data/i/";
  static inline const std::string data_TitleTexturePath = "data/TitleTexture/";
  static inline const std::string data_PlantPath = "data/Plant/";
  static inline const std::string data_mmPath = "data/mm/";
  static inline const std::string data_vdm = "data/vdm/";
  static inline const std::string data_sfp = "data/sfp/";
  static inline const std::string data_CommonTexPath = "data/CommonTex/";
  static inline const std::string data_zpcjPath = "data/CommonTex/";
  static inline const std::string data_loginbjPath = "data/CommonTex/";
  static inline const std::string data_huodongL = "data/CommonTex/";
  static inline const std::string data_huodong = "data/CommonTex/";
  static inline const std::string data_huodong_yue = "data/CommonTex/";
  static inline const std::string data_huodong_bigbg = "data/CommonTex/";
  static inline const std::string data_rmbranking = "data/CommonTex/";
  static inline const std::string data_ancientruins = "data/CommonTex/";
  static inline const std::string data_shizhuang = "data/CommonTex/";
  static inline const std::string data_libao = "data/CommonTex/";

  static inline bool FinishUpdateProcess = false;
  static inline bool FinishParseJsonDB = false;

  tsl::ordered_map<std::string, ChannelAssetsConfigData> ChannelAssetsConfigDataDic;
  std::string Save_Local_Assets_Name = "unpack.json";
  std::string Save_Local_Cache_Assets_Name = "unpackCache.json";
  std::string Save_Server_Assets_Name = "unpackServer.json";
  std::string Save_Local_Version_Name = "version.txt";
  std::string Save_Obb_Assets_Name = "obbunpack.json";
  ManifestMap PackageAssetsDataDic;
  ManifestMap LocalUnpackAssetsDataDic;
  ManifestMap ServerUnpackAssetsDataDic;
  ManifestMap ObbUnpackAssetsDataDic;
  bool cansave = true;

  // Manifest maps: set every record under its p, in order.
  void AddPackageUnpackAssetsDic(ManifestMap records) { PackageAssetsDataDic.Merge(std::move(records)); }
  void AddLocalUnpackAssetsDic(ManifestMap records) { LocalUnpackAssetsDataDic.Merge(std::move(records)); }
  void AddServerUnpackAssetsDic(ManifestMap records) { ServerUnpackAssetsDataDic.Merge(std::move(records)); }
  void AddObbUnpackAssetsDic(ManifestMap records) { ObbUnpackAssetsDataDic.Merge(std::move(records)); }
  void ClearStreamingUnpackAssetsDic() { PackageAssetsDataDic.Clear(); }
  void ClearLocalUnpackAssetsDic() { LocalUnpackAssetsDataDic.Clear(); }
  void ClearServerUnpackAssetsDic() { ServerUnpackAssetsDataDic.Clear(); }
  void ClearObbUnpackAssetsDic() { ObbUnpackAssetsDataDic.Clear(); }

  // The cache file of `record` holds its bytes now: set it in the cache
  // manifest and journal it. A null record or an unsafe path is ignored.
  void SetLocalUnpackAssetsData(const std::shared_ptr<UnpackAssetsData>& record);
  // The same for many, journalled in one write.
  void SetLocalUnpackAssetsData(const std::vector<std::shared_ptr<UnpackAssetsData>>& records);
  // Before the cache file of `p` is deleted or replaced: journal the drop
  // (synced) and forget the record. False when the journal could not be
  // written; the caller then leaves the file alone.
  bool DropLocalUnpackAssetsData(const std::string& p);
  // The same for many files with one sync (before a download replaces them all).
  bool DropLocalUnpackAssetsData(const std::vector<std::string>& ps);

  void AddChannelPackageAssetsDic(const std::vector<ChannelAssetsConfigData>& entries);
  void ClearChannelPackageAssetsDic() { ChannelAssetsConfigDataDic.clear(); }
  const ChannelAssetsConfigData* GetChannelAssetsConfig(const std::string& name) const;
  // The preload texts live in the player's LauncherData, where the launcher
  // UI reads them.
  void AddPreLoadConfigAssetsDic(PreLoadTextMap map);
  void ClearPreLoadConfigAssetsDic();
  // The text for `name`, or nullopt when the key is not there.
  std::optional<std::string> GetPreLoadConfigConfig(const std::string& name) const;

  static std::string GetJsondb() { return jsondb_path; }
  static std::string GetPatchpath() { return patch_path; }
  // The channel's "cldir" when set, else "channelassets/".
  static std::string GetChannelassetsDir();
  // The channel's name for `key` when set, else `defaultName`.
  static std::string ChannelFileName(const std::string& key, const std::string& defaultName);

  // Addresses of the local files.
  std::string GetVersionLocalUrl() const;
  std::string SaveVersionLocalUrl() const;
  std::string GetAssetsLocalCacheUrl() const;
  std::string SaveAssetsLocalCacheUrl() const { return GetAssetsLocalCacheUrl(); }
  std::string GetAssetsLocalServerUrl() const;
  std::string SaveAssetsLocalServerLocalUrl() const { return GetAssetsLocalServerUrl(); }
  std::string GetAssetsStreamingLocalUrl() const;
  std::string GetAssetsObbLocalUrl() const;
  std::string GetChannelAssetsStreamingLocalUrl() const;
  std::string GetPreLoadConfigLocalUrl() const;
  std::string ParseLocalUrl(const std::string& name, bool cacheP) const;
  // The journal beside the cache manifest.
  std::string CacheJournalPath() const { return GetAssetsLocalCacheUrl() + ".journal"; }

  // Reads the cache manifest and replays its journal (local phase, step 3).
  void ReadCacheManifest();
  bool CacheManifestRead() const { return cacheManifestRead_; }
  // Reads the stored update list into the server map.
  void ReadStoredServerManifest();
  // Whether any file (or link) stands where the stored update list goes;
  // false only when there is none at all.
  bool StoredServerManifestExists() const;

  // Writers; true when the file was replaced.
  bool Save_Local_Version();
  bool Save_Local_Assets_Unpack();
  bool Save_Server_Assets_Unpack(const std::string& serverJson);
  void DeleteUnnecessaryAssets(const std::vector<UnpackAssetsData>& records);
  static void SetAssetsCacheDir(const std::string& cacheDir);
  // The cache sub-folder of a content version, "cache/" when it names none.
  static std::string CacheDirOf(const std::string& version);
  void SaveCacheByTime();

  // The server records that must be current before the game starts and are
  // not (the cache folder is listed once for the file test, on a worker
  // while the records are compared).
  NeedList NeedDownloadList() const;
  // Bytes of kept cache files the comparison checks each time against their
  // records' size and MD5 (CacheFileCheck); 0: none.
  static inline std::int64_t VerifyCachedMd5Bytes = std::int64_t{64} << 20;
  // The same with a listing started earlier (ScanCacheFiles).
  NeedList NeedDownloadList(std::future<CacheFileIndex> cacheFiles) const;
  // That listing, on a worker: nothing may change the cache manifest until it is taken.
  std::future<CacheFileIndex> ScanCacheFiles() const;

  // Path resolution.
  std::shared_ptr<UnpackAssetsData> CheckAssetUrl(const std::string& path, std::optional<std::string>* finalPath,
                                                  bool* isSave) const;
  std::string GetAssetsUpdateUrl(const std::string& version) const;
  static std::string ForceParseCachePath(const std::string& path);
  static std::string ForceParsePathIngoreServer(const std::string& path);
  static std::string CheckIsUseObb(const std::string& path);
  void LoadAsset(const std::string& url, WWWEnum kind, std::int32_t category, LoadCallback callback, bool savefile,
                 bool decode, bool downloadnow, std::any param);

  // APP_PATH_D + ASSET_CACHE_NAME_D + p, or nullopt (logged) for an unsafe p.
  static std::optional<std::string> GetCachePath(std::string_view p);
  // The cache record counts only while its file is there.
  static bool IsCacheFilePresent(std::string_view p);
  // "file://" on the iPhone player, "file:///" elsewhere.
  static std::string FilePrefix();

  void Awake() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  platform::Routine SaveThrottle();
  // ChannelFileName, the channel asked once per key and cache folder.
  std::string ChannelName(const std::string& key, const std::string& defaultName) const;

  CacheJournal journal_;
  bool cacheManifestRead_ = false;
  platform::RoutineHandle throttle_;
  mutable std::string namesFolder_;
  mutable std::unordered_map<std::string, std::string> channelNames_;
};

}  // namespace VardelEngine
