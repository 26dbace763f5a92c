#include "loader/asset_path_resolver.h"

#include <utility>

#include "core/logger_helper.h"

namespace VardelEngine {

namespace {
std::shared_ptr<AssetPathResolver>& Registered() {
  static std::shared_ptr<AssetPathResolver> resolver;
  return resolver;
}
}  // namespace

void AssetPathResolver::Register(std::shared_ptr<AssetPathResolver> resolver) { Registered() = std::move(resolver); }

AssetPathResolver* AssetPathResolver::Current() { return Registered().get(); }

AssetPathResolver::Resolution AssetPathResolver::Check(const std::string& path) {
  if (AssetPathResolver* resolver = Current()) return resolver->CheckAssetUrl(path);
  LoggerHelper::Error("!!! AssetPathResolver: no resolver registered for " + path);
  return {};
}

bool AssetPathResolver::CacheFileReplacing(const std::string& cacheFilePath) {
  AssetPathResolver* resolver = Current();
  return !resolver || resolver->BeforeCacheFileReplaced(cacheFilePath);
}

std::string AssetPathResolver::ContentFolder() {
  AssetPathResolver* resolver = Current();
  return resolver ? resolver->ContentCacheFolder() : std::string();
}

}  // namespace VardelEngine
