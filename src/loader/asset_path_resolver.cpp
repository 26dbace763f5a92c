/*
 * Keeps one shared resolver in a service of the running player and forwards static calls to it.
 * Check, CacheFileReplacing and ContentFolder look it up through Current on every call and differ
 * in what they answer when nothing is registered. Every entry point here is bound to the main
 * thread.
 */
#include "loader/asset_path_resolver.h"

#include <utility>

#include "core/logger_helper.h"
#include "platform/objects/player.h"
#include "platform/objects/player_service.h"
#include "platform/system/main_thread.h"

namespace VardelEngine {

namespace {
// The running player's resolver, so a new player starts with none.
struct Registry : platform::PlayerService {
  std::shared_ptr<AssetPathResolver> resolver;
};
}  // namespace

void AssetPathResolver::Register(std::shared_ptr<AssetPathResolver> resolver) {
  VARDEL_MAIN_THREAD_ONLY();
  platform::Player* player = platform::Player::Current();
  if (!player) {
    // A null argument takes the registration away, so without a player there is nothing left to do
    // for it; just a real resolver that gets lost is reported.
    if (resolver) LoggerHelper::Error("!!! AssetPathResolver: no player runs; the resolver is not registered");
    return;
  }
  player->Service<Registry>().resolver = std::move(resolver);
}

AssetPathResolver* AssetPathResolver::Current() {
  VARDEL_MAIN_THREAD_ONLY();
  platform::Player* player = platform::Player::Current();
  const Registry* registry = player ? player->FindService<Registry>() : nullptr;
  // The pointer is borrowed: the registry holds the owning reference, so a later Register may
  // destroy the object behind it.
  return registry ? registry->resolver.get() : nullptr;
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
