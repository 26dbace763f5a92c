// CacheFolderMove: a content version whose cache folder differs from the one
// the held version used keeps the files the two versions share instead of
// downloading them again. Before the comparison, every cache record whose
// fingerprint the new update list repeats, and whose file in the previous
// folder still holds its bytes (its size, and its MD5 when the fingerprint
// is one), is renamed into the new folder. Records name no folder, so each
// one then describes the file at its new place. Once the update has
// finished, the previous folder goes.
//
//   CacheFolderMove move;
//   move.Run(data + "cache15/", data + "cache16/", cacheMap, serverMap);  // before the comparison
//   ...the update...
//   assets.DropLocalUnpackAssetsData(move.LeftBehind(cacheMap));         // the update finished
//   move.Finish(loaderFolder);
//
// A rename is atomic: a kill leaves each file whole in exactly one of the
// two folders, its record unchanged, and the next start moves the rest.
// Both folders are walked from the data folder without following links
// (platform/data_file.h); what stands in a file's place that is no regular
// file is not moved. The loader's own folder is never removed.
//
// Thread-safety: main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "update/manifest_map.h"

namespace VardelEngine {

class CacheFolderMove {
 public:
  // Moves the shared files from `previous` into `current` (both folder
  // paths ending in '/'); the number moved. Nothing when they are the same.
  std::size_t Run(const std::string& previous, const std::string& current, const ManifestMap& cache,
                  const ManifestMap& server);
  // The records of `cache` whose file is still in the previous folder and
  // not in the current one: the caller drops them before Finish.
  std::vector<std::string> LeftBehind(const ManifestMap& cache) const;
  // Removes the previous folder of the last Run, unless it is `keep` (the
  // loader's folder) or the current one.
  void Finish(const std::string& keep);

 private:
  std::string previous_;
  std::string current_;
};

}  // namespace VardelEngine
