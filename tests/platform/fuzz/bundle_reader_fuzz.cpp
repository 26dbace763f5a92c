// Fuzzes the content bundle reader: opening, listing and decoding every asset
// (templates, textures, data). The header checksum is recomputed first so the
// fuzzer reaches the table and the assets instead of stopping at the CRC.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bundle/asset_bundle.h"
#include "platform/bundle/bundle_format.h"
#include "platform/system/console_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (platform::Debug::SetQuiet(true), true);
  (void)quiet;
  namespace format = platform::bundle_format;
  std::vector<std::uint8_t> bytes(data, data + size);
  if (bytes.size() >= format::kHeaderSize) {
    const std::uint32_t crc = format::ComputeCrc(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < 4; ++i) bytes[format::kCrcOffset + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  auto bundle = platform::AssetBundle::LoadFromMemory(std::move(bytes));
  if (!bundle) return 0;
  bundle->GetAllAssetNames();
  bundle->LoadAllAssets();
  bundle->Unload(true);
  return 0;
}
