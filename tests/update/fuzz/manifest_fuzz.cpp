// Feeds arbitrary bytes to the manifest reader, which reads the update list
// and the stored manifests: a text is refused or read, never a crash, however
// deep it nests; what was read writes out and reads back to the same text,
// and every record kept passes the record-path and record-size rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/system/console_log.h"
#include "update/manifest_format.h"
#include "update/record_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (platform::Debug::SetQuiet(true), true);
  (void)quiet;
  VardelEngine::ManifestMap map;
  std::string error;
  if (!VardelEngine::ReadManifest(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &map, &error)) {
    if (!map.Empty()) std::abort();
    return 0;
  }
  map.ForEach([](const VardelEngine::ManifestEntry& e) {
    if (VardelEngine::UnsafeRecordPathReason(e.p) || VardelEngine::UnsafeRecordSizeReason(e.s)) std::abort();
  });
  const std::string written = VardelEngine::WriteManifest(map);
  VardelEngine::ManifestMap back;
  if (!VardelEngine::ReadManifest(written, "fuzz", &back, &error)) std::abort();
  if (VardelEngine::WriteManifest(back) != written) std::abort();
  return 0;
}
