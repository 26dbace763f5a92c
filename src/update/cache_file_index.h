// CacheFileIndex: which records of the cache manifest have their file below
// the cache folder, found by listing the folder once, so a comparison of
// 100,000 records asks the disk one folder at a time instead of once per
// record. Each listed file is looked up in the manifest once and its slot
// marked; files the manifest does not name are passed over.
//
//   CacheFileIndex files = CacheFileIndex::Scan(APP_PATH_D + ASSET_CACHE_NAME_D, cacheMap);
//   if (files.Contains(slot)) ...   // slot from cacheMap.Find(p, &slot)
//
// The listing can run on a worker while the main thread does something else
// (parsing the update list):
//
//   std::future<CacheFileIndex> scan = CacheFileIndex::ScanAsync(folder, cacheMap);
//   ...                              // nothing may change cacheMap meanwhile
//   CacheFileIndex files = scan.get();
//
// A missing folder lists nothing. Symbolic links count when they lead to a
// regular file; a link to a folder is not followed.
//
// Thread-safety: Scan reads the map only; an index is read by one thread at
// a time. The map must outlive the index and stay unchanged while a scan
// runs; the index answers for the map as it was.
#pragma once

#include <cstddef>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"
#include "update/manifest_map.h"

namespace VardelEngine {

class VARDEL_API CacheFileIndex {
 public:
  static CacheFileIndex Scan(const std::string& folder, const ManifestMap& cache);
  // Scan on a thread of its own; the future's destructor waits for it.
  static std::future<CacheFileIndex> ScanAsync(std::string folder, const ManifestMap& cache);

  // Whether the file of the cache record in `slot` is there.
  bool Contains(std::size_t slot) const { return slot < present_.size() && present_[slot]; }
  // The same by path: false for a path the cache manifest does not have.
  bool Contains(std::string_view p) const;
  // How many cache records have their file.
  std::size_t Count() const { return count_; }

 private:
  explicit CacheFileIndex(const ManifestMap& cache) : cache_(&cache), present_(cache.SlotCount()) {}

  const ManifestMap* cache_;
  std::vector<bool> present_;  // by slot of the cache map
  std::size_t count_ = 0;
};

}  // namespace VardelEngine
