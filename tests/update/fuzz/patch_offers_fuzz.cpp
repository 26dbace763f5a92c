// Feeds arbitrary bytes to the patch reader as an update list: never a
// crash, and every offer it takes has a clean path, a size a record may
// have, and a base and fingerprint that can be checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/system/console_log.h"
#include "update/manifest_format.h"
#include "update/patch_offers.h"
#include "update/record_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (platform::Debug::SetQuiet(true), true);
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const VardelEngine::PatchOffers offers = VardelEngine::ReadPatchOffers(text);
  auto records = VardelEngine::ParseAssetsUpdateFileJson(std::string(text));
  if (!records) return 0;
  records->ForEach([&offers](const VardelEngine::ManifestEntry& entry) {
    for (const VardelEngine::PatchOffer& offer : offers.For(std::string(entry.p))) {
      if (VardelEngine::UnsafeRecordPathReason(offer.path) || offer.size <= 0 ||
          VardelEngine::UnsafeRecordSizeReason(offer.size) || !VardelEngine::IsMd5Text(offer.base) ||
          !VardelEngine::IsMd5Text(offer.md5)) {
        std::abort();
      }
    }
  });
  return 0;
}
