#include "update/manifest_compare.h"

#include <optional>
#include <utility>

namespace VardelEngine {

namespace {

// One server record on its way: to download, or waiting for the file test
// of the matching cache record in `slot`.
struct Pending {
  const ManifestEntry* s;
  std::size_t slot;
};
constexpr std::size_t kDownload = static_cast<std::size_t>(-1);

bool MatchesElsewhere(const ManifestEntry& s, const ManifestMap& package, const ManifestMap& obb) {
  const ManifestEntry* local = package.Find(s.p);
  if (!local) local = obb.Find(s.p);
  return local && local->m == s.m;
}

// Compares everything but the file test first, so a listing still being
// taken is waited for (`takeFiles`) only after that.
template <class TakeFiles>
NeedList Compare(const ManifestMap& server, const ManifestMap& cache, const ManifestMap& package,
                 const ManifestMap& obb, TakeFiles&& takeFiles, const CacheFileTest& intact) {
  std::vector<Pending> pending;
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
      // Only a matching cache record needs the disk: any other is downloaded anyway.
      if (found[i] && found[i]->m == s.m) {
        pending.push_back(Pending{&s, slots[i]});
      } else if (found[i] || !MatchesElsewhere(s, package, obb)) {
        pending.push_back(Pending{&s, kDownload});
      }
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

  const CacheFileIndex& files = takeFiles();
  NeedList needDown;
  needDown.storage = server.Storage();
  for (const Pending& p : pending) {
    const bool cached = p.slot != kDownload && files.Contains(p.slot) && (!intact || intact(*p.s));
    if (p.slot == kDownload || (!cached && !MatchesElsewhere(*p.s, package, obb))) {
      needDown.entries.push_back(*p.s);
    }
  }
  return needDown;
}

}  // namespace

NeedList NeedDownload(const ManifestMap& server, const ManifestMap& cache, const ManifestMap& package,
                      const ManifestMap& obb, const CacheFileIndex& cacheFiles, const CacheFileTest& intact) {
  return Compare(
      server, cache, package, obb, [&cacheFiles]() -> const CacheFileIndex& { return cacheFiles; }, intact);
}

NeedList NeedDownload(const ManifestMap& server, const ManifestMap& cache, const ManifestMap& package,
                      const ManifestMap& obb, std::future<CacheFileIndex> cacheFiles, const CacheFileTest& intact) {
  std::optional<CacheFileIndex> taken;
  return Compare(
      server, cache, package, obb, [&]() -> const CacheFileIndex& { return taken.emplace(cacheFiles.get()); }, intact);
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
