#include "update/manifest_compare.h"

namespace VardelEngine {

NeedList NeedDownload(const ManifestMap& server, const ManifestMap& cache, const ManifestMap& package,
                      const ManifestMap& obb, const CacheFileIndex& cacheFiles) {
  NeedList needDown;
  needDown.storage = server.Storage();
  // The cache manifest is asked a batch of paths at a time, which overlaps
  // the lookups' memory waits; the answers are taken in server order.
  const ManifestEntry* batch[ManifestMap::kBatch];
  std::string_view keys[ManifestMap::kBatch];
  const ManifestEntry* found[ManifestMap::kBatch];
  std::size_t slots[ManifestMap::kBatch];
  std::size_t count = 0;
  const auto compare = [&] {
    cache.FindBatch(keys, count, found, slots);
    for (std::size_t i = 0; i < count; ++i) {
      const ManifestEntry& s = *batch[i];
      const ManifestEntry* local = found[i];
      // Only a matching cache record needs the disk: any other is downloaded anyway.
      if (local && local->m == s.m && !cacheFiles.Contains(slots[i])) local = nullptr;
      if (!local) local = package.Find(s.p);
      if (!local) local = obb.Find(s.p);
      if (!local || local->m != s.m) needDown.entries.push_back(s);
    }
    count = 0;
  };
  server.ForEach([&](const ManifestEntry& s) {
    if (s.f != 1) return;
    batch[count] = &s;
    keys[count++] = s.p;
    if (count == ManifestMap::kBatch) compare();
  });
  compare();
  return needDown;
}

std::int64_t NeedList::TotalSize() const {
  std::int64_t total = 0;
  for (const ManifestEntry& entry : entries) total += entry.s;
  return total;
}

std::int64_t CalculateUpdateSize(const std::vector<std::shared_ptr<UnpackAssetsData>>& records) {
  std::int64_t total = 0;
  for (const auto& record : records) {
    if (record) total += record->s;
  }
  return total;
}

}  // namespace VardelEngine
