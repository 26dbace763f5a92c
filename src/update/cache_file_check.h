// CacheFileCheck: the comparison's test of the cached files it would keep,
// in list order while a budget of bytes lasts (each file costing its size,
// at least 64 KB): a file's size must be its record's, and its content must
// hash to the record's fingerprint when that is an MD5 (32 hex digits) and
// the file fits in what is left. A file that fails is downloaded again; each
// is one warning. Files past the budget are checked by size when used.
//
//   NeedDownload(server, cache, package, obb, files, CacheFileCheck(folder, 64 << 20));
//
// Thread-safety: one comparison at a time per object.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "update/manifest_map.h"

namespace VardelEngine {

class CacheFileCheck {
 public:
  CacheFileCheck(std::string folder, std::int64_t md5Budget) : folder_(std::move(folder)), budget_(md5Budget) {}

  // Whether the cached file of record `s` is intact.
  bool operator()(const ManifestEntry& s);

 private:
  std::string folder_;
  std::int64_t budget_;  // bytes still to hash
};

}  // namespace VardelEngine
