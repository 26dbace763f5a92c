#include "update/cache_file_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace VardelEngine {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

}  // namespace

CacheFileIndex CacheFileIndex::Scan(const std::string& folder, std::size_t expected) {
  CacheFileIndex index;
  index.files_.reserve(expected);
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  index.ScanFolder(path, path.size());
  return index;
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
      const std::string_view relative(path.data() + rootLength, path.size() - rootLength);
      // Names go into fixed blocks that never reallocate, so the views stay valid.
      if (names_.empty() || names_.back().capacity() - names_.back().size() < relative.size()) {
        names_.emplace_back().reserve(std::max(kBlockSize, relative.size()));
      }
      std::string& block = names_.back();
      const std::size_t at = block.size();
      block.append(relative);
      files_.insert(std::string_view(block.data() + at, relative.size()));
    }
  }
  path.resize(length);
  ::closedir(dir);
}

}  // namespace VardelEngine
