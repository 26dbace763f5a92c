#include "update/assets_manager_resolver.h"

#include "core/logger_helper.h"
#include "loader/game_settings.h"
#include "loader/loader.h"
#include "update/assets_manager.h"

namespace VardelEngine {
namespace {

std::string ManifestCacheFolder() { return GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D; }

}  // namespace

void AssetsManagerResolver::RegisterFor(AssetsManager* assets) {
  Register(std::make_shared<AssetsManagerResolver>(assets));
}

void AssetsManagerResolver::UnregisterFor(AssetsManager* assets) {
  auto* current = dynamic_cast<AssetsManagerResolver*>(Current());
  if (current && (current->assets_ == assets || !current->assets_)) Register(nullptr);
}

AssetPathResolver::Resolution AssetsManagerResolver::CheckAssetUrl(const std::string& path) {
  Resolution resolution;
  if (AssetsManager* assets = assets_.get()) {
    resolution.record = assets->CheckAssetUrl(path, &resolution.finalPath, &resolution.isSave);
  } else {
    LoggerHelper::Error("!!! AssetPathResolver: the assets manager is gone: " + path);
  }
  return resolution;
}

std::string AssetsManagerResolver::ForceParsePathIngoreServer(const std::string& path) {
  return AssetsManager::ForceParsePathIngoreServer(path);
}

void AssetsManagerResolver::SetLocalUnpackAssetsData(const std::shared_ptr<UnpackAssetsData>& record) {
  AssetsManager* assets = assets_.get();
  if (!assets || Loader::Instance().Cache().ContentFolder() != ManifestCacheFolder()) return;
  assets->SetLocalUnpackAssetsData(record);
}

std::string AssetsManagerResolver::ContentCacheFolder() {
  // Without a data folder the manifest's folder would be relative to wherever the process runs.
  if (!assets_ || GameSettings::APP_PATH_D.empty()) return {};
  return ManifestCacheFolder();
}

bool AssetsManagerResolver::BeforeCacheFileReplaced(const std::string& cacheFilePath) {
  AssetsManager* assets = assets_.get();
  const std::string folder = ManifestCacheFolder();
  if (!assets || cacheFilePath.rfind(folder, 0) != 0) return true;
  return assets->DropLocalUnpackAssetsData(cacheFilePath.substr(folder.size()));
}

}  // namespace VardelEngine
