/*
 * Answers whether a file exists from remembered sets of names, one set per directory. Split turns
 * a path into the directory key and the name, Listing fills a set from disk on the first question,
 * and Added, Removed and Unsure then adjust or drop it. An entry in mDirectories means that the
 * directory counts as listed, even when its set is empty.
 */
#include "loader/cache_index.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace VardelEngine {

namespace {

// The directory (ending in '/') and the name of `path`, with doubled
// slashes and "." segments dropped.
std::pair<std::string, std::string> Split(std::string_view path) {
  // For example, "/c//ab/./x" gives "/c/ab/" and "x", while a bare "x" has an empty directory. A
  // ".." segment stays as text, and a trailing slash is lost, so "a/b/" means the name "b" in
  // "a/".
  std::string canonical;
  canonical.reserve(path.size());
  if (!path.empty() && path.front() == '/') canonical.push_back('/');
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      if (!canonical.empty() && canonical.back() != '/') canonical.push_back('/');
      canonical.append(segment);
    }
    start = end + 1;
  }
  const std::size_t slash = canonical.rfind('/');
  if (slash == std::string::npos) return {std::string(), std::move(canonical)};
  return {canonical.substr(0, slash + 1), canonical.substr(slash + 1)};
}

}  // namespace

const std::unordered_set<std::string>* CacheIndex::Listing(const std::string& directory) {
  const auto [it, listed] = mDirectories.try_emplace(directory);
  if (!listed) return &it->second;
  std::error_code ec;
  std::filesystem::directory_iterator entries(directory.empty() ? "." : directory, ec);
  for (const std::filesystem::directory_iterator end; !ec && entries != end; entries.increment(ec)) {
    std::error_code typeError;
    if (entries->symlink_status(typeError).type() == std::filesystem::file_type::regular)
      it->second.insert(entries->path().filename().string());
  }
  // A missing directory holds nothing; one that cannot be read is asked file by file.
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
    // A read that broke off midway leaves a partial set, which would deny files that exist.
    // Dropping the entry also makes the next question try the listing again.
    mDirectories.erase(it);
    return nullptr;
  }
  return &it->second;
}

bool CacheIndex::Contains(std::string_view path) {
  const auto [directory, name] = Split(path);
  if (name.empty()) return false;
  if (const auto* names = Listing(directory)) return names->contains(name);
  std::error_code ec;
  return std::filesystem::symlink_status(std::string(path), ec).type() == std::filesystem::file_type::regular;
}

void CacheIndex::Added(std::string_view path) {
  auto [directory, name] = Split(path);
  // An unlisted directory is read when first asked, with this file in it.
  if (const auto it = mDirectories.find(directory); it != mDirectories.end() && !name.empty())
    it->second.insert(std::move(name));
}

void CacheIndex::Removed(std::string_view path) {
  const auto [directory, name] = Split(path);
  // An unlisted directory needs no change, since its first listing will read the disk as it is
  // after the removal.
  if (const auto it = mDirectories.find(directory); it != mDirectories.end()) it->second.erase(name);
}

void CacheIndex::Unsure(std::string_view path) { mDirectories.erase(Split(path).first); }

}  // namespace VardelEngine
