// CacheFileIndex: the regular files below a cache folder, listed once, so a
// comparison of 100,000 records asks the disk one folder at a time instead
// of once per record.
//
//   CacheFileIndex files = CacheFileIndex::Scan(APP_PATH_D + ASSET_CACHE_NAME_D);
//   if (files.Contains("ab/hero.assetbundle")) ...
//
// A missing folder lists nothing. Symbolic links count when they lead to a
// regular file.
//
// Thread-safety: an index is read by one thread at a time.
#pragma once

#include <tsl/ordered_set.h>

#include <string>
#include <string_view>
#include <vector>

#include "update/manifest_map.h"

namespace VardelEngine {

class CacheFileIndex {
 public:
  // `expected`: about how many files there are (the cache manifest's count).
  static CacheFileIndex Scan(const std::string& folder, std::size_t expected = 0);
  bool Contains(std::string_view relativePath) const { return files_.count(relativePath) > 0; }
  std::size_t Count() const { return files_.size(); }

 private:
  void ScanFolder(std::string& path, std::size_t rootLength);

  std::vector<std::string> names_;                              // blocks of relative paths, views below point into them
  tsl::ordered_set<std::string_view, ManifestPathHash> files_;  // no allocation per name
};

}  // namespace VardelEngine
