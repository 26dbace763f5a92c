#include "update/cache_file_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <utility>

namespace VardelEngine {
namespace {

// Calls `onFile` with the path below the root of every regular file below
// `path` (which ends in '/'), folders first-come.
template <class OnFile>
void ListFiles(std::string& path, std::size_t rootLength, OnFile& onFile) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return;
  const std::size_t length = path.size();
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    path.resize(length);
    path += entry->d_name;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat info;
      if (::stat(path.c_str(), &info) != 0) continue;
      // A link to a folder is not followed: it could loop or leave the cache.
      type = S_ISREG(info.st_mode) ? DT_REG : (S_ISDIR(info.st_mode) && entry->d_type != DT_LNK ? DT_DIR : 0);
    }
    if (type == DT_DIR) {
      path.push_back('/');
      ListFiles(path, rootLength, onFile);
    } else if (type == DT_REG) {
      onFile(std::string_view(path).substr(rootLength));
    }
  }
  path.resize(length);
  ::closedir(dir);
}

}  // namespace

CacheFileIndex CacheFileIndex::Scan(const std::string& folder, const ManifestMap& cache) {
  CacheFileIndex index(cache);
  // Names are looked up a batch at a time, which overlaps the lookups' memory waits.
  std::array<std::string, ManifestMap::kBatch> names;
  std::size_t count = 0;
  const auto mark = [&] {
    std::string_view keys[ManifestMap::kBatch];
    const ManifestEntry* found[ManifestMap::kBatch];
    std::size_t slots[ManifestMap::kBatch];
    for (std::size_t i = 0; i < count; ++i) keys[i] = names[i];
    cache.FindBatch(keys, count, found, slots);
    for (std::size_t i = 0; i < count; ++i) {
      if (found[i] && !index.present_[slots[i]]) {
        index.present_[slots[i]] = true;
        ++index.count_;
      }
    }
    count = 0;
  };
  auto onFile = [&](std::string_view relative) {
    names[count++].assign(relative);
    if (count == names.size()) mark();
  };
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  ListFiles(path, path.size(), onFile);
  mark();
  return index;
}

std::future<CacheFileIndex> CacheFileIndex::ScanAsync(std::string folder, const ManifestMap& cache) {
  return std::async(std::launch::async, [folder = std::move(folder), &cache] { return Scan(folder, cache); });
}

bool CacheFileIndex::Contains(std::string_view p) const {
  std::size_t slot = 0;
  return cache_->Find(p, &slot) && Contains(slot);
}

}  // namespace VardelEngine
