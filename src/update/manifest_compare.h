// Which files of the content server's update list must be downloaded before
// the game starts: every server record with f = 1 whose local record is
// missing or has another fingerprint. The local record is the cache
// manifest's while its file is on disk, else the package manifest's, else the
// expansion-file manifest's (the first that has the path).
//
//   auto needDown = NeedDownload(server, cache, package, obb, &AssetsManager::IsCacheFilePresent);
//
// Thread-safety: reentrant over maps nobody changes meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "loader/unpack_assets_data.h"
#include "update/manifest_map.h"

namespace VardelEngine {

using CacheFilePresence = std::function<bool(std::string_view p)>;

std::vector<std::shared_ptr<UnpackAssetsData>> NeedDownload(const ManifestMap& server, const ManifestMap& cache,
                                                            const ManifestMap& package, const ManifestMap& obb,
                                                            const CacheFilePresence& cacheFilePresent);

// The sum of `s` over the records.
std::int64_t CalculateUpdateSize(const std::vector<std::shared_ptr<UnpackAssetsData>>& records);

}  // namespace VardelEngine
