// The layout of a content bundle file, shared by the reader (AssetBundle) and
// the writer (tools/bundle). All numbers are little-endian.
//
//   offset  size  field
//   0       5     signature "VBNDL" (kSignature; plain bundles always start with it)
//   5       1     format version (kFormatVersion)
//   6       2     reserved, 0
//   8       4     CRC-32 (zlib) of every byte from offset 12 to the end
//   12      4     table length T
//   16      T     table:
//                   u16 length + bundle name (UTF-8)
//                   u16 count, then per dependency: u16 length + bundle name
//                   u32 count, then per asset:
//                     u8 kind, u16 length + asset name, u16 length + info,
//                     u64 offset (from the start of the data), u64 size
//   16+T    ...   data: the assets' bytes
//
// "info" is what the kind needs beyond its bytes: the encoding of an audio
// clip ("mp3"), the record type of a data asset; empty otherwise.
//
// ParseBundle() never reads outside the buffer it is given; a truncated,
// corrupt or inconsistent bundle is rejected with a reason.
//
// Thread-safety: pure functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"

namespace platform {

enum class AssetKind : std::uint8_t { Template = 1, Texture = 2, Text = 3, Bytes = 4, AudioClip = 5, Data = 6 };

// "template", "texture", "text", "bytes", "audio", "data".
VARDEL_API const char* AssetKindName(AssetKind kind);
VARDEL_API std::optional<AssetKind> ParseAssetKind(std::string_view name);

namespace bundle_format {

inline constexpr std::array<std::uint8_t, 5> kSignature = {'V', 'B', 'N', 'D', 'L'};
inline constexpr std::uint8_t kFormatVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kCrcOffset = 8;
inline constexpr std::size_t kCrcStart = 12;
inline constexpr std::size_t kMaxNameLength = 1024;

struct VARDEL_API Entry {
  AssetKind kind = AssetKind::Bytes;
  std::string name;
  std::string info;
  std::uint64_t offset = 0;  // from the start of the data
  std::uint64_t size = 0;
};

struct VARDEL_API Layout {
  std::string name;
  std::vector<std::string> dependencies;
  std::vector<Entry> entries;
  std::size_t dataOffset = 0;  // from the start of the file
};

VARDEL_API bool HasSignature(const std::uint8_t* data, std::size_t size);
// CRC-32 of the bytes the header's checksum covers (size must be >= kCrcStart).
VARDEL_API std::uint32_t ComputeCrc(const std::uint8_t* data, std::size_t size);
VARDEL_API bool ParseBundle(const std::uint8_t* data, std::size_t size, Layout* layout, std::string* error);

}  // namespace bundle_format
}  // namespace platform
