#include "update/assets_manager_resolver.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/logger_helper.h"
#include "loader/game_settings.h"
#include "platform/system/main_thread.h"
#include "update/assets_manager.h"

namespace VardelEngine {
namespace {

// The one value of the folder: what the loader stores content downloads in,
// where their records are looked up and what replaced files are cut from.
std::string ManifestCacheFolder() {
  std::string folder = GameSettings::APP_PATH_D + GameSettings::ASSET_CACHE_NAME_D;
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace

void AssetsManagerResolver::RegisterFor(AssetsManager* assets) {
  VARDEL_MAIN_THREAD_ONLY();
  Register(std::make_shared<AssetsManagerResolver>(assets));
}

void AssetsManagerResolver::UnregisterFor(AssetsManager* assets) {
  VARDEL_MAIN_THREAD_ONLY();
  auto* current = dynamic_cast<AssetsManagerResolver*>(Current());
  if (current && (current->assets_ == assets || !current->assets_)) Register(nullptr);
}

AssetPathResolver::Resolution AssetsManagerResolver::CheckAssetUrl(const std::string& path) {
  Resolution resolution;
  AssetsManager* assets = assets_.get();
  if (!assets) {
    LoggerHelper::Error("!!! AssetPathResolver: the assets manager is gone: " + path);
    return resolution;
  }
  resolution.record = assets->CheckAssetUrl(path, &resolution.finalPath, &resolution.isSave);
  const std::optional<std::string> cached = AssetsManager::GetCachePath(path);
  resolution.fromCache = !resolution.isSave && resolution.finalPath && cached &&
                         *resolution.finalPath == AssetsManager::FilePrefix() + *cached;
  if (!resolution.fromCache || !resolution.record || resolution.record->s <= 0) return resolution;
  // A cached file is used only at its recorded size; any other is damaged.
  std::error_code ec;
  const auto size = std::filesystem::file_size(*cached, ec);
  if (!ec && size == static_cast<std::uintmax_t>(resolution.record->s)) return resolution;
  LoggerHelper::Warning("!!! AssetPathResolver: " + *cached + " has " + (ec ? ec.message() : std::to_string(size)) +
                        " bytes, its record says " + std::to_string(resolution.record->s) + "; fetched again");
  DropCachedCopy(path);
  resolution = {};
  resolution.record = assets->CheckAssetUrl(path, &resolution.finalPath, &resolution.isSave);
  return resolution;
}

void AssetsManagerResolver::DropCachedCopy(const std::string& path) {
  AssetsManager* assets = assets_.get();
  const std::optional<std::string> cached = AssetsManager::GetCachePath(path);
  // The record goes first, so no record outlives its file.
  if (!assets || !cached || !assets->DropLocalUnpackAssetsData(path)) return;
  std::error_code ec;
  std::filesystem::remove(*cached, ec);
  if (ec) LoggerHelper::Error("!!! AssetPathResolver: cannot remove " + *cached + ": " + ec.message());
}

std::string AssetsManagerResolver::ForceParsePathIngoreServer(const std::string& path) {
  return AssetsManager::ForceParsePathIngoreServer(path);
}

void AssetsManagerResolver::SetLocalUnpackAssetsData(const std::shared_ptr<UnpackAssetsData>& record) {
  AssetsManager* assets = assets_.get();
  // Without a folder of its own the loader keeps the bytes elsewhere.
  if (!assets || ContentCacheFolder().empty()) return;
  assets->SetLocalUnpackAssetsData(record);
}

std::string AssetsManagerResolver::ContentCacheFolder() {
  // Without a data folder the manifest's folder would be relative to wherever the process runs.
  if (!assets_ || GameSettings::APP_PATH_D.empty()) return {};
  return ManifestCacheFolder();
}

bool AssetsManagerResolver::BeforeCacheFileReplaced(const std::string& cacheFilePath) {
  AssetsManager* assets = assets_.get();
  const std::string folder = ContentCacheFolder();
  if (!assets || folder.empty() || cacheFilePath.rfind(folder, 0) != 0) return true;
  return assets->DropLocalUnpackAssetsData(cacheFilePath.substr(folder.size()));
}

}  // namespace VardelEngine
