// The loader's download cache: where a URL's bytes are stored and how they
// get there.
//
// A content URL (one that starts with "http" once a server prefix is known)
// maps to what is left after both server prefixes are removed, query string
// included; any other URL maps to the decimal text of UrlHash(url). The name
// sits in SavePath, except that a URL of a content server goes to the
// registered resolver's content folder when it names one (the cache
// manifest's folder, so a first-use download is found there and recorded).
// Stored files never keep the query: SaveFile cuts the name at its last '?'.
//
// What is left of a URL came from outside, so it is joined to the cache
// folder with SafeJoinPath: a URL such as prefix + "../../x" has no cache
// path. Such a URL is never a cache hit and SaveFile refuses it with a line
// naming the reason; the load itself goes on. A URL of another server keeps
// its whole text, ':' included ("http://other/x" is the folder "http:" on
// Linux and Android, inside the cache). Writes are atomic (temporary file,
// fsync, rename), so a crash or a full disk never leaves a truncated file
// under the cache name, and the temporary files a killed write leaves are
// swept when the cache starts. A link where a cache folder or file belongs
// is replaced, never written through (platform/data_file.h).
//
// Thread-safety: main thread only (one loader owns it).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "loader/cache_index.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API DownloadCache {
 public:
  // Folder, always ending in '/'.
  void SetSavePath(std::string savePath);
  const std::string& SavePath() const { return mSavePath; }
  void SetServerPath(std::string gp, std::string gp2);
  const std::string& ServerPath() const { return serverPath; }
  const std::string& ServerPath2() const { return serverPath2; }

  // 32-bit hash of the UTF-16 code units (two interleaved 33-multipliers).
  static std::int32_t UrlHash(std::string_view url);

  // The folder of a content server's files: the resolver's content folder,
  // or SavePath.
  std::string ContentFolder() const;
  // The URL's folder + its relative name (query kept); empty when the name
  // would leave the cache folder.
  std::string UrlToCachePath(const std::string& url) const;
  // The file SaveFile writes for `url` (query cut); nullopt when refused.
  // `log` reports a refusal.
  std::optional<std::string> CacheFilePath(const std::string& url, bool log) const;
  // True when UrlToCachePath(url) names an existing regular file. Answered
  // from the index of the cache's files, except in the registered
  // resolver's content folder, which the update also writes, moves and
  // removes by its own means: that is asked of the disk.
  bool IsCached(const std::string& url) const;

  // Writes `bytes` atomically to the URL's cache file, creating folders.
  // False, with an error line, when refused or when the write fails.
  bool SaveFile(const std::string& url, std::span<const std::uint8_t> bytes) const;
  // Removes the URL's cache file (after its payload proved bad).
  void RemoveFile(const std::string& url) const;
  // Whether the URL's cache file holds exactly `bytes` (what a save left
  // behind when just its folder's sync failed).
  bool Holds(const std::string& url, std::span<const std::uint8_t> bytes) const;
  // Removes the temporary files that killed writes left in the cache folder
  // (at start, before any write of this run); returns how many.
  std::size_t SweepTemporaryFiles() const;

 private:
  // The name below its folder, query kept, before any safety check.
  std::string RelativeName(const std::string& url) const;
  struct Folder {
    std::string path;
    bool shared = false;  // the resolver's content folder
  };
  // ContentFolder for a URL of a content server, else SavePath.
  Folder FolderOf(const std::string& url) const;

  std::string mSavePath;
  std::string serverPath;
  std::string serverPath2;
  // What the loader knows of its folders; kept true by its own writes.
  mutable CacheIndex mIndex;
};

}  // namespace VardelEngine
