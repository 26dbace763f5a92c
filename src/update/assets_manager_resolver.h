// The loader's AssetPathResolver while an AssetsManager lives: a weak handle
// to the component, registered by its creation step and removed by its
// destruction, so the loader never calls into a destroyed manager.
//
// Thread-safety: main thread only.
#pragma once

#include "loader/asset_path_resolver.h"
#include "platform/objects/object.h"

namespace VardelEngine {

class AssetsManager;

class AssetsManagerResolver : public AssetPathResolver {
 public:
  explicit AssetsManagerResolver(AssetsManager* assets) : assets_(assets) {}

  static void RegisterFor(AssetsManager* assets);
  // Unregisters only when `assets` is the one registered.
  static void UnregisterFor(AssetsManager* assets);

  // A cache copy whose size is not its record's is dropped (DropCachedCopy)
  // and the path resolved again.
  Resolution CheckAssetUrl(const std::string& path) override;
  std::string ForceParsePathIngoreServer(const std::string& path) override;
  // Records the download only while the loader keeps content files in
  // ContentCacheFolder; elsewhere the record would name other bytes.
  void SetLocalUnpackAssetsData(const std::shared_ptr<UnpackAssetsData>& record) override;
  bool BeforeCacheFileReplaced(const std::string& cacheFilePath) override;
  // The cache manifest's folder, APP_PATH_D + ASSET_CACHE_NAME_D ending in
  // '/', as it is now (each init reply may change it); the loader stores
  // content downloads there.
  std::string ContentCacheFolder() override;
  void DropCachedCopy(const std::string& path) override;

 private:
  platform::Ref<AssetsManager> assets_;
};

}  // namespace VardelEngine
