// Path resolution: which copy of a logical path to load, package ->
// expansion file -> cache -> content server.
#include <filesystem>

#include "core/logger_helper.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/load_info.h"
#include "loader/loader.h"
#include "platform/objects/application.h"
#include "platform/system/main_thread.h"
#include "update/assets_manager.h"
#include "update/cache_file_check.h"
#include "util/safe_path.h"

namespace VardelEngine {
namespace {

// An entry with an empty a is stored in the package under its p.
std::string PackageFileName(const ManifestEntry& entry) { return std::string(entry.a.empty() ? entry.p : entry.a); }

}  // namespace

std::string AssetsManager::FilePrefix() {
  VARDEL_MAIN_THREAD_ONLY();
  return platform::Application::platform() == platform::RuntimePlatform::IPhonePlayer ? "file://" : "file:///";
}

// The folder is put together on each call because SetAssetsCacheDir may change ASSET_CACHE_NAME_D;
// a path kept across that change would still name the old folder.
std::optional<std::string> AssetsManager::GetCachePath(std::string_view p) {
  VARDEL_MAIN_THREAD_ONLY();
  return SafeJoinPath(GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D, p);
}

// The error_code overload turns a missing file or a failed lookup into false instead of an
// exception.
bool AssetsManager::IsCacheFilePresent(std::string_view p) {
  VARDEL_MAIN_THREAD_ONLY();
  const auto path = GetCachePath(p);
  std::error_code ec;
  return path && std::filesystem::is_regular_file(*path, ec);
}

// When the server map has the path, a local copy counts only if its m equals the server's. With
// server m "A", package m "B" and cache m "A", the package is passed over and the cache file is
// used if it is on disk; if it is not, the server address is returned.
std::shared_ptr<UnpackAssetsData> AssetsManager::CheckAssetUrl(const std::string& path,
                                                               std::optional<std::string>* finalPath,
                                                               bool* isSave) const {
  *isSave = false;
  const ManifestEntry* server = ServerUnpackAssetsDataDic.Find(path);
  const ManifestEntry* package = PackageAssetsDataDic.Find(path);
  const ManifestEntry* obb = ObbUnpackAssetsDataDic.Find(path);
  if (server) {
    if (package && server->m == package->m) {
      *finalPath = GameSettings::STREAM_PLATFORM_PATH_D + PackageFileName(*package);
      return ManifestMap::ToRecord(*package);
    }
    // The expansion file is considered only when the package has no record of the path. A package
    // record with another m sends the search straight on to the cache.
    if (!package && obb && server->m == obb->m) {
      *finalPath = FilePrefix() + GameSettings::OBB_PLATFORM_PATH_D + std::string(obb->p);
      return ManifestMap::ToRecord(*obb);
    }
    const ManifestEntry* cache = LocalUnpackAssetsDataDic.Find(path);
    // The manifests are compared first, so the disk is asked only about a matching record. A true
    // IsCacheFilePresent also means GetCachePath gave a path, which the dereference below relies
    // on.
    if (cache && server->m == cache->m && IsCacheFilePresent(cache->p)) {
      *finalPath = FilePrefix() + *GetCachePath(cache->p);
      return ManifestMap::ToRecord(*cache);
    }
    *finalPath =
        config::assetsURL + GameSettings::PLATFORM_SERVER_PATH + std::string(server->p) + "?" + std::string(server->m);
    *isSave = true;
    // Only this way out leaves isSave true. The address carries the server's m as its query, so a
    // changed m gives a different address.
    return ManifestMap::ToRecord(*server);
  }
  // Without a server record nothing is compared: the package wins over the expansion file, and the
  // cache manifest is not consulted.
  if (package) {
    *finalPath = GameSettings::STREAM_PLATFORM_PATH_D + PackageFileName(*package);
    return ManifestMap::ToRecord(*package);
  }
  if (obb) {
    *finalPath = FilePrefix() + GameSettings::OBB_PLATFORM_PATH_D + std::string(obb->p);
    return ManifestMap::ToRecord(*obb);
  }
  LoggerHelper::Error("全世界找不到该资源。。。。。。。。。。" + path);
  finalPath->reset();
  return nullptr;
}

NeedList AssetsManager::NeedDownloadList() const { return NeedDownloadList(ScanCacheFiles()); }

// Each call builds a new CacheFileCheck, so the byte budget starts again at VerifyCachedMd5Bytes.
NeedList AssetsManager::NeedDownloadList(std::future<CacheFileIndex> cacheFiles) const {
  return NeedDownload(
      ServerUnpackAssetsDataDic, LocalUnpackAssetsDataDic, PackageAssetsDataDic, ObbUnpackAssetsDataDic,
      std::move(cacheFiles),
      CacheFileCheck(GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D, VerifyCachedMd5Bytes));
}

// The folder is read here, when the scan starts, and again by NeedDownloadList for its file check.
// A SetAssetsCacheDir in between would make the two look at different folders.
std::future<CacheFileIndex> AssetsManager::ScanCacheFiles() const {
  return CacheFileIndex::ScanAsync(GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D,
                                   LocalUnpackAssetsDataDic);
}

std::string AssetsManager::GetAssetsUpdateUrl(const std::string& version) const {
  return config::assetsURL + GameSettings::PLATFORM_SERVER_PATH + ChannelName("unpackServer", Save_Server_Assets_Name) +
         "?" + version;
}

// Builds the address from strings alone, so it comes back whether or not the file exists.
std::string AssetsManager::ForceParseCachePath(const std::string& path) {
  VARDEL_MAIN_THREAD_ONLY();
  return FilePrefix() + GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D + path;
}

// No manifest is consulted: a regular file in the cache wins whatever its version, and anything
// else resolves to the package folder.
std::string AssetsManager::ForceParsePathIngoreServer(const std::string& path) {
  VARDEL_MAIN_THREAD_ONLY();
  if (const auto local = SafeJoinPath(GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D, path)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(*local, ec)) return FilePrefix() + *local;
  }
  return GameSettings::STREAM_PLATFORM_PATH_D + path;
}

// Returns only the folder, without FilePrefix and without the path itself. With no live instance
// the answer is the package folder.
std::string AssetsManager::CheckIsUseObb(const std::string& path) {
  VARDEL_MAIN_THREAD_ONLY();
  const AssetsManager* assets = instance.get();
  if (GameSettings::isUseObb && assets && assets->ObbUnpackAssetsDataDic.Find(path)) {
    return GameSettings::OBB_PLATFORM_PATH_D;
  }
  return GameSettings::STREAM_PLATFORM_PATH_D;
}

void AssetsManager::LoadAsset(const std::string& url, WWWEnum kind, std::int32_t category, LoadCallback callback,
                              bool savefile, bool decode, bool downloadnow, std::any param) {
  LoggerHelper::Debug("加载资源------------->>>" + url);
  auto info = std::make_shared<LoadInfo>(url, kind, category);
  info->Callback = std::move(callback);
  info->Param = std::move(param);
  info->IsSaveFile = savefile;
  info->DownloadNow = downloadnow;
  info->NeedDecode = decode;
  Loader::Instance().Load(info);
}

}  // namespace VardelEngine
