// CacheIndex: which regular files the download cache's folders hold, read
// from disk one directory at a time on first use and kept true by the
// cache's own writes and removals, so a new request asks the disk nothing.
//
//   CacheIndex index;
//   if (index.Contains(path)) ...   // first call for a directory lists it
//   index.Added(path);              // after a write landed
//   index.Removed(path);            // after a removal
//   index.Unsure(path);             // after a write or removal that failed
//
// Files that were there before the first question (an earlier run, another
// loader) are found by the listing. Whatever changes a listed directory by
// other means is not seen: callers keep such folders out of the index.
// A directory that cannot be listed is asked file by file. Paths are compared by text after doubled slashes and "."
// segments are dropped, so "a//b" and "a/./b" are the file "a/b". A link is no file.
//
// Thread-safety: one thread (the loader's).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API CacheIndex {
 public:
  bool Contains(std::string_view path);
  void Added(std::string_view path);
  void Removed(std::string_view path);
  // A write or removal whose outcome is unknown: the directory is listed again.
  void Unsure(std::string_view path);

 private:
  // The directory's names, listed on first use (empty for a missing one);
  // null when it cannot be listed.
  const std::unordered_set<std::string>* Listing(const std::string& directory);

  std::unordered_map<std::string, std::unordered_set<std::string>> mDirectories;  // by directory, '/' ended
};

}  // namespace VardelEngine
