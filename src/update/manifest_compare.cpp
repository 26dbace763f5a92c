#include "update/manifest_compare.h"

namespace VardelEngine {

NeedList NeedDownload(const ManifestMap& server, const ManifestMap& cache, const ManifestMap& package,
                      const ManifestMap& obb, const CacheFileIndex& cacheFiles) {
  NeedList needDown;
  needDown.storage = server.Storage();
  server.ForEach([&](const ManifestEntry& s) {
    if (s.f != 1) return;
    std::size_t slot = 0;
    const ManifestEntry* local = cache.Find(s.p, &slot);
    // Only a matching cache record needs the disk: any other is downloaded anyway.
    if (local && local->m == s.m && !cacheFiles.Contains(slot)) local = nullptr;
    if (!local) local = package.Find(s.p);
    if (!local) local = obb.Find(s.p);
    if (!local || local->m != s.m) needDown.entries.push_back(s);
  });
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
