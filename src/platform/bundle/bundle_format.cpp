/*
 * Turns the bytes of a bundle into a Layout, or refuses them with a reason, and maps asset kinds
 * to their names and back. ParseBundle checks the header, then the table length, then the
 * checksum, and only then walks the table with a Cursor. The order matters, since each check makes
 * the reads and subtractions after it valid. Asset bytes are not copied: the Layout holds offsets
 * into the caller's buffer.
 */
#include "platform/bundle/bundle_format.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace platform {

const char* AssetKindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::Template:
      return "template";
    case AssetKind::Texture:
      return "texture";
    case AssetKind::Text:
      return "text";
    case AssetKind::Bytes:
      return "bytes";
    case AssetKind::AudioClip:
      return "audio";
    case AssetKind::Data:
      return "data";
  }
  return "unknown";
}

// Compares with the output of AssetKindName, so the match is exact and case-sensitive. A new kind
// needs adding to this list, to that switch and to the range test in ParseBundle.
std::optional<AssetKind> ParseAssetKind(std::string_view name) {
  for (auto kind : {AssetKind::Template, AssetKind::Texture, AssetKind::Text, AssetKind::Bytes, AssetKind::AudioClip,
                    AssetKind::Data}) {
    if (name == AssetKindName(kind)) return kind;
  }
  return std::nullopt;
}

namespace bundle_format {
namespace {

// Bounds-checked little-endian reads over the table.
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return position_ == size_; }

  // Takes at most 8 bytes, lowest first: 0x34 0x12 gives 0x1234. A failure is sticky, so later
  // reads return 0 and callers can test ok() once after several. position_ never passes size_, so
  // the subtraction cannot wrap.
  std::uint64_t Read(std::size_t bytes) {
    if (!ok_ || size_ - position_ < bytes) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{data_[position_ + i]} << (8 * i);
    position_ += bytes;
    return value;
  }
  // The length field can say up to 65535, but more than kMaxNameLength fails the cursor. Length 0
  // is valid and gives an empty string.
  std::string ReadText() {
    const auto length = static_cast<std::size_t>(Read(2));
    if (!ok_ || length > kMaxNameLength || size_ - position_ < length) {
      ok_ = false;
      return {};
    }
    std::string text(reinterpret_cast<const char*>(data_ + position_), length);
    position_ += length;
    return text;
  }
  std::size_t remaining() const { return size_ - position_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

bool HasSignature(const std::uint8_t* data, std::size_t size) {
  return data && size >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), data);
}

std::uint32_t ComputeCrc(const std::uint8_t* data, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const std::uint8_t* cursor = data + kCrcStart;
  std::size_t left = size - kCrcStart;
  while (left > 0) {
    // zlib takes the length as a uInt, so a larger buffer is fed in pieces, each continuing the
    // running value.
    const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
    crc = crc32(crc, cursor, chunk);
    cursor += chunk;
    left -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

bool ParseBundle(const std::uint8_t* data, std::size_t size, Layout* layout, std::string* error) {
  if (!HasSignature(data, size)) return Fail(error, "not a content bundle (signature missing)");
  if (size < kHeaderSize) return Fail(error, "truncated bundle header");
  if (data[5] != kFormatVersion) return Fail(error, "unsupported bundle format version " + std::to_string(data[5]));
  Cursor header(data + kCrcOffset, kHeaderSize - kCrcOffset);
  const auto storedCrc = static_cast<std::uint32_t>(header.Read(4));
  const auto tableSize = static_cast<std::size_t>(header.Read(4));
  // Must come before the data size is computed, which would wrap otherwise. A 100-byte file has
  // room for a table of 84 bytes at most.
  if (tableSize > size - kHeaderSize) return Fail(error, "truncated bundle table");
  if (ComputeCrc(data, size) != storedCrc) return Fail(error, "bundle checksum mismatch (corrupt or truncated)");

  // Filled locally and moved out at the end, so a failure leaves the caller's layout untouched.
  Layout result;
  result.dataOffset = kHeaderSize + tableSize;
  const std::uint64_t dataSize = size - result.dataOffset;
  Cursor table(data + kHeaderSize, tableSize);
  result.name = table.ReadText();
  const auto dependencyCount = static_cast<std::size_t>(table.Read(2));
  for (std::size_t i = 0; table.ok() && i < dependencyCount; ++i) result.dependencies.push_back(table.ReadText());
  const auto assetCount = static_cast<std::size_t>(table.Read(4));
  // Each entry takes at least 21 table bytes; a count beyond that is a lie.
  if (!table.ok() || assetCount > table.remaining() / 21) return Fail(error, "corrupt bundle table");
  std::unordered_set<std::string> names;
  // The count was checked first, so a false one cannot force a huge allocation. The minimum of 21
  // is 1 + 2 + 2 + 8 + 8 bytes, so 210 remaining bytes allow 10 entries.
  result.entries.reserve(assetCount);
  for (std::size_t i = 0; i < assetCount; ++i) {
    Entry entry;
    const auto kind = static_cast<std::uint8_t>(table.Read(1));
    entry.name = table.ReadText();
    entry.info = table.ReadText();
    entry.offset = table.Read(8);
    entry.size = table.Read(8);
    if (!table.ok()) return Fail(error, "corrupt bundle table");
    if (kind < 1 || kind > 6) return Fail(error, "unknown asset kind " + std::to_string(kind) + " in bundle");
    entry.kind = static_cast<AssetKind>(kind);
    // Written without offset + size, which could overflow. With dataSize 54, offset 50 and size 10
    // fail because only 4 bytes are left; an empty asset at offset 54 passes.
    if (entry.offset > dataSize || entry.size > dataSize - entry.offset) {
      return Fail(error, "asset " + entry.name + " lies outside the bundle (truncated)");
    }
    if (!names.insert(entry.name).second) return Fail(error, "duplicate asset name " + entry.name + " in bundle");
    result.entries.push_back(std::move(entry));
  }
  if (!table.atEnd()) return Fail(error, "corrupt bundle table (trailing bytes)");
  *layout = std::move(result);
  return true;
}

}  // namespace bundle_format
}  // namespace platform
