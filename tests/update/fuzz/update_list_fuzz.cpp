// Feeds arbitrary bytes to the update list as the content server sends it,
// then compares it with the device's manifests as the update does: a list is
// taken or refused, never a crash, however deep it nests; every file it asks
// for passes the record-path and record-size rules, and the bytes to fetch
// are never a negative total.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/system/console_log.h"
#include "update/cache_file_index.h"
#include "update/manifest_compare.h"
#include "update/manifest_format.h"
#include "update/record_path.h"

namespace {

VardelEngine::ManifestMap Cache() {
  VardelEngine::ManifestMap map;
  map.Set({"hero", "0f1e", "ab/hero.assetbundle", "", 1, 12});
  map.Set({"map", "77aa", "map/m1.bytes", "", 0, 3});
  return map;
}

VardelEngine::ManifestMap Package() {
  VardelEngine::ManifestMap map;
  map.Set({"ui", "9c9c", "ab/ui.assetbundle", "ui.assetbundle", 1, 40});
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (platform::Debug::SetQuiet(true), true);
  (void)quiet;
  static const VardelEngine::ManifestMap cache = Cache();
  static const VardelEngine::ManifestMap package = Package();
  static const VardelEngine::ManifestMap obb;
  auto list = VardelEngine::ParseAssetsUpdateFileJson(std::string(reinterpret_cast<const char*>(data), size));
  if (!list) return 0;
  const VardelEngine::CacheFileIndex files = VardelEngine::CacheFileIndex::Scan("/nonexistent-cache-folder", cache);
  const VardelEngine::NeedList need = VardelEngine::NeedDownload(*list, cache, package, obb, files);
  for (std::size_t i = 0; i < need.Count(); ++i) {
    const auto record = need.Record(i);
    if (VardelEngine::UnsafeRecordPathReason(record->p) || VardelEngine::UnsafeRecordSizeReason(record->s)) {
      std::abort();
    }
  }
  const std::int64_t total = need.TotalSize();
  if (total < 0 || total > static_cast<std::int64_t>(need.Count()) * std::numeric_limits<std::int32_t>::max()) {
    std::abort();
  }
  return 0;
}
