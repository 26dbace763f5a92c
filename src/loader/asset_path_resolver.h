// AssetPathResolver: how the typed loader turns a logical asset path into
// the address to load. The update service implements it (it owns the
// manifests) and registers its instance; the loader only calls it.
//
// This is the hook pattern by which a lower layer reaches an upper one: the
// lower layer declares an interface or a std::function, and the upper layer
// registers its implementation at start-up. The loader never includes the
// update service. The registration belongs to the running player, so a new
// player starts with no resolver; the carrier-network probe
// (Loader::CarrierProbe) is the same pattern as a std::function.
//
//   AssetPathResolver::Register(std::make_shared<MyResolver>());
//   auto r = AssetPathResolver::Current()->CheckAssetUrl("ab/hero.assetbundle");
//
// Without a registered resolver, Check() logs the miss and gives no address.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "loader/unpack_assets_data.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API AssetPathResolver {
 public:
  struct Resolution {
    std::shared_ptr<UnpackAssetsData> record;  // the chosen manifest record, or null
    std::optional<std::string> finalPath;      // the URL to load; none when no manifest knows the path
    bool isSave = false;                       // the content server was chosen
    bool fromCache = false;                    // the download cache's copy was chosen
  };

  virtual ~AssetPathResolver() = default;

  virtual Resolution CheckAssetUrl(const std::string& path) = 0;
  // The cache copy when it exists, else the package copy; never the server.
  virtual std::string ForceParsePathIngoreServer(const std::string& path) = 0;
  // Records that the asset's current version now sits in the download cache.
  virtual void SetLocalUnpackAssetsData(const std::shared_ptr<UnpackAssetsData>& record) = 0;
  // Called before the loader writes a download over `cacheFilePath`, so the
  // record of the old bytes is dropped first. False: leave the file alone.
  virtual bool BeforeCacheFileReplaced(const std::string& /*cacheFilePath*/) { return true; }
  // The folder (ending in '/') where the loader keeps what it downloads from
  // the content servers, so the records set after those downloads name the
  // files; empty: the loader's own folder.
  virtual std::string ContentCacheFolder() { return {}; }
  // The cached copy of `path` failed to load: its record and its file go, so
  // the next resolution names the content server.
  virtual void DropCachedCopy(const std::string& /*path*/) {}

  static void Register(std::shared_ptr<AssetPathResolver> resolver);
  static AssetPathResolver* Current();
  // CheckAssetUrl of the registered resolver, or no address (logged).
  static Resolution Check(const std::string& path);
  // BeforeCacheFileReplaced of the registered resolver; true without one.
  static bool CacheFileReplacing(const std::string& cacheFilePath);
  // ContentCacheFolder of the registered resolver; empty without one.
  static std::string ContentFolder();
};

}  // namespace VardelEngine
