// Which files of the content server's update list must be downloaded before
// the game starts: every server record with f = 1 whose local record is
// missing or has another fingerprint. The local record is the cache
// manifest's while its file is on disk, else the package manifest's, else the
// expansion-file manifest's (the first that has the path).
//
//   CacheFileIndex files = CacheFileIndex::Scan(cacheFolder, cache);
//   NeedList needDown = NeedDownload(server, cache, package, obb, files);
//   auto record = needDown.Record(0);
//
// The list holds entries of the server map and keeps its storage, so it
// stays valid when the map is replaced meanwhile.
//
// Thread-safety: reentrant over maps nobody changes meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <vector>

#include "loader/unpack_assets_data.h"
#include "platform/system/export.h"
#include "update/cache_file_index.h"
#include "update/manifest_map.h"

namespace VardelEngine {

struct VARDEL_API NeedList {
  std::vector<ManifestEntry> entries;
  std::vector<std::shared_ptr<const void>> storage;

  std::size_t Count() const { return entries.size(); }
  std::shared_ptr<UnpackAssetsData> Record(std::size_t index) const { return ManifestMap::ToRecord(entries[index]); }
  // The sum of `s` over the entries.
  std::int64_t TotalSize() const;
};

// Whether the cached file of the server record `s`, whose cache record
// matches it and whose file is there, is intact; a damaged one is
// downloaded again.
using CacheFileTest = std::function<bool(const ManifestEntry& s)>;

NeedList NeedDownload(const ManifestMap& server, const ManifestMap& cache, const ManifestMap& package,
                      const ManifestMap& obb, const CacheFileIndex& cacheFiles, const CacheFileTest& intact = {});
// The same with the listing still being taken (CacheFileIndex::ScanAsync):
// the records are compared meanwhile, and only the file test waits for it.
NeedList NeedDownload(const ManifestMap& server, const ManifestMap& cache, const ManifestMap& package,
                      const ManifestMap& obb, std::future<CacheFileIndex> cacheFiles, const CacheFileTest& intact = {});

// The sum of `s` over the records (absent entries skipped).
VARDEL_API std::int64_t CalculateUpdateSize(const std::vector<std::shared_ptr<UnpackAssetsData>>& records);

}  // namespace VardelEngine
