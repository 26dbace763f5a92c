#include "loader/asset_path_resolver.h"

#include <utility>

#include "core/logger_helper.h"
#include "platform/main_thread.h"

namespace VardelEngine {

namespace {
std::shared_ptr<AssetPathResolver>& Registered() {
  static std::shared_ptr<AssetPathResolver> resolver;
  return resolver;
}
}  // namespace

void AssetPathResolver::Register(std::shared_ptr<AssetPathResolver> resolver) {
  VARDEL_MAIN_THREAD_ONLY();
  Registered() = std::move(resolver);
}

AssetPathResolver* AssetPathResolver::Current() {
  VARDEL_MAIN_THREAD_ONLY();
  return Registered().get();
}

AssetPathResolver::Resolution AssetPathResolver::Check(const std::string& path) {
  VARDEL_MAIN_THREAD_ONLY();
  if (AssetPathResolver* resolver = Current()) return resolver->CheckAssetUrl(path);
  LoggerHelper::Error("!!! AssetPathResolver: no resolver registered for " + path);
  return {};
}

bool AssetPathResolver::CacheFileReplacing(const std::string& cacheFilePath) {
  VARDEL_MAIN_THREAD_ONLY();
  AssetPathResolver* resolver = Current();
  return !resolver || resolver->BeforeCacheFileReplaced(cacheFilePath);
}

std::string AssetPathResolver::ContentFolder() {
  VARDEL_MAIN_THREAD_ONLY();
  AssetPathResolver* resolver = Current();
  return resolver ? resolver->ContentCacheFolder() : std::string();
}

}  // namespace VardelEngine
