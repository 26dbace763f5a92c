// Feeds arbitrary bytes to the cache journal as the file a killed run left:
// every line is applied or skipped, never a crash, however deep it nests;
// what is applied passes the record-path and record-size rules; the cut last line is cut off the file; replaying the
// file again gives the same map.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/system/console_log.h"
#include "update/cache_journal.h"
#include "update/manifest_format.h"
#include "update/record_path.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The manifest the journal is replayed onto, as the local phase has read it.
VardelEngine::ManifestMap Stored() {
  VardelEngine::ManifestMap map;
  map.Set({"hero", "0f1e", "ab/hero.assetbundle", "", 1, 12});
  map.Set({"map", "77aa", "map/m1.bytes", "", 0, 3});
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (platform::Debug::SetQuiet(true), true);
  (void)quiet;
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("cache-journal-fuzz-" + std::to_string(::getpid()))).string();
  static const bool removedAtExit = (std::atexit([] { std::filesystem::remove(path); }), true);
  (void)removedAtExit;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  VardelEngine::CacheJournal journal;
  journal.SetPath(path);
  VardelEngine::ManifestMap first = Stored();
  journal.Replay(&first);
  first.ForEach([](const VardelEngine::ManifestEntry& e) {
    if (VardelEngine::UnsafeRecordPathReason(e.p) || VardelEngine::UnsafeRecordSizeReason(e.s)) std::abort();
  });
  const std::string left = Read(path);
  if (!left.empty() && left.back() != '\n') std::abort();
  if (std::string_view(reinterpret_cast<const char*>(data), size).substr(0, left.size()) != left) std::abort();

  VardelEngine::ManifestMap second = Stored();
  journal.Replay(&second);
  if (VardelEngine::WriteManifest(first) != VardelEngine::WriteManifest(second)) std::abort();
  return 0;
}
