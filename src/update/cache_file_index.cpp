#include "update/cache_file_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <utility>

namespace VardelEngine {

CacheFileIndex CacheFileIndex::Scan(const std::string& folder, const ManifestMap& cache) {
  CacheFileIndex index(cache);
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  index.ScanFolder(path, path.size());
  return index;
}

std::future<CacheFileIndex> CacheFileIndex::ScanAsync(std::string folder, const ManifestMap& cache) {
  return std::async(std::launch::async, [folder = std::move(folder), &cache] { return Scan(folder, cache); });
}

bool CacheFileIndex::Contains(std::string_view p) const {
  std::size_t slot = 0;
  return cache_->Find(p, &slot) && Contains(slot);
}

void CacheFileIndex::ScanFolder(std::string& path, std::size_t rootLength) {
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
      ScanFolder(path, rootLength);
    } else if (type == DT_REG) {
      std::size_t slot = 0;
      if (cache_->Find(std::string_view(path).substr(rootLength), &slot) && !present_[slot]) {
        present_[slot] = true;
        ++count_;
      }
    }
  }
  path.resize(length);
  ::closedir(dir);
}

}  // namespace VardelEngine
