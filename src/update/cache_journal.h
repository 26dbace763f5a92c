// CacheJournal: the append-only record of cache changes beside the cache
// manifest, so a kill between a file replacement and the next manifest save
// leaves every record true to the bytes on disk.
//
//   journal.Drop(p);            // before the cache file of p is deleted or replaced (synced)
//   ...replace the file...
//   journal.Add(record);        // after the new bytes are on disk
//   journal.Replay(&cacheMap);  // local phase: apply what the manifest missed
//   journal.Truncate();         // after the manifest holding it all was written
//
// Lines: "-" + JSON string of p, or "+" + the record as JSON. A line cut by a
// kill is ignored and cut off the file; a bad line is skipped with a warning.
// Replaying twice gives the same map. The file stays open between appends;
// it is opened and cut only through platform/data_file.h, so a link or FIFO
// in its place is removed, never followed or waited on.
//
// Thread-safety: main thread only.
#pragma once

#include <string>
#include <vector>

#include "loader/unpack_assets_data.h"
#include "platform/system/export.h"
#include "update/manifest_map.h"

namespace VardelEngine {

class VARDEL_API CacheJournal {
 public:
  CacheJournal() = default;
  ~CacheJournal();
  CacheJournal(const CacheJournal&) = delete;
  CacheJournal& operator=(const CacheJournal&) = delete;

  void SetPath(std::string path);
  const std::string& Path() const { return path_; }

  // False (logged) when the lines did not reach the disk; the caller must
  // not then touch the files. Several drops share one sync.
  bool Drop(const std::string& p);
  bool Drop(const std::vector<std::string>& ps);
  bool Add(const UnpackAssetsData& record) { return Add(std::vector<const UnpackAssetsData*>{&record}); }
  bool Add(const std::vector<const UnpackAssetsData*>& records);
  // Applies the journal to `map`; returns the number of lines applied.
  int Replay(ManifestMap* map);
  bool Truncate();

 private:
  bool Append(const std::string& lines, bool sync);
  void Close();

  std::string path_;
  int fd_ = -1;
};

}  // namespace VardelEngine
