// CacheFileCheck: the comparison's test of the cached files it would keep.
// A file's size must be its record's; and while the budget of bytes lasts,
// its content must hash to the record's fingerprint when that is an MD5 (32
// hex digits). A file that fails is downloaded again; each is one warning.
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
