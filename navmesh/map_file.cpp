/*
 * Reads and writes navigation map files: a fixed header followed by tiles, each preceded by its
 * length. ParseMapFile checks the header's numbers and limits, then the tile lengths, then the
 * checksum, and hands out views into the caller's bytes. WriteMapFile builds the same layout in
 * memory and puts it in place through a temporary file. Both sides share MapFileChecksum and must
 * keep the same field order.
 */
#include "navmesh/map_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "navmesh/tile_check.h"

namespace navmesh {
namespace {

// A cursor over the file's bytes. The Take calls do not check the length themselves, so Has must
// have covered them first.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Subtracts rather than adding n to pos_, which could wrap for a huge n.
  bool Has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
  template <typename T>
  T Take() {
    // Copied out because a field may lie at an unaligned address; the bytes are taken in the
    // machine's own order, as Put writes them.
    T value;
    std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return value;
  }
  std::span<const std::uint8_t> TakeSpan(std::size_t n) {
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// resize + memcpy rather than insert: gcc's -Wstringop-overflow misreads the
// inlined range insert at -O2.
void PutBytes(std::vector<std::uint8_t>* out, const void* data, std::size_t size) {
  const std::size_t at = out->size();
  out->resize(at + size);
  std::memcpy(out->data() + at, data, size);
}

template <typename T>
void Put(std::vector<std::uint8_t>* out, T value) {
  PutBytes(out, &value, sizeof(T));
}

bool HeaderNumbersSound(const MapInfo& info) {
  for (float v : info.origin) {
    if (!InWorld(v)) return false;
  }
  return InWorld(info.width) && info.width >= 0 && InWorld(info.height) && info.height >= 0 &&
         InWorld(info.tileWidth) && info.tileWidth >= kMinTileSide && InWorld(info.tileHeight) &&
         info.tileHeight >= kMinTileSide;
}

// Detour allocates a slot per tile up front (about a hundred bytes each) and
// packs tile and polygon indices with at least 10 salt bits into 32.
bool SlotsFit(const MapInfo& info, std::int32_t tileCount, std::size_t fileSize) {
  // Comes first because the casts and the n - 1 below need values of at least 1.
  if (info.maxTiles < 1 || info.maxPolys < 1 || info.maxTiles < tileCount) return false;
  // Ties the slots to the file's size, so a small file cannot ask for a huge allocation; one slot
  // is allowed at any size.
  if (static_cast<std::size_t>(info.maxTiles) > std::max<std::size_t>(1, fileSize / kFileBytesPerTileSlot)) {
    return false;
  }
  // The bits needed for indices 0 to n - 1: 1000 tiles take 10 and 4096 polygons take 12, which
  // just fits the 22 left beside the salt; 4097 polygons would not.
  const auto bits = [](std::int32_t n) { return std::bit_width(static_cast<std::uint32_t>(n) - 1); };
  return bits(info.maxTiles) + bits(info.maxPolys) <= 22;
}

}  // namespace

const char* MapFileErrorText(MapFileError error) {
  switch (error) {
    case MapFileError::None:
      return "ok";
    case MapFileError::Missing:
      return "file missing or unreadable";
    case MapFileError::Truncated:
      return "file truncated";
    case MapFileError::WrongMagic:
      return "wrong magic";
    case MapFileError::WrongVersion:
      return "wrong version";
    case MapFileError::BadHeader:
      return "bad header";
    case MapFileError::BadCounts:
      return "tile or polygon limits out of bounds";
    case MapFileError::BadChecksum:
      return "checksum mismatch";
  }
  return "unknown";
}

std::uint32_t MapFileChecksum(std::span<const std::uint8_t> file, std::uint32_t version) {
  if (file.size() < kMapHeaderSize) return 0;
  // 32-bit FNV-1a.
  std::uint32_t hash = 2166136261u;
  const auto add = [&hash](std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
  };
  // Before version 2 only the bytes after the header count. The checksum field itself is left out
  // in either case, so its value does not affect the result.
  if (version >= 2) add(file.first(kMapChecksumOffset));
  add(file.subspan(kMapHeaderSize));
  return hash;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes) {
  // Opened at the end so that tellg gives the size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes->resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes->data()), size));
}

// The tiles in view point into bytes, which must outlive them. view is filled along the way, so
// its contents count only when the result is None.
MapFileError ParseMapFile(std::span<const std::uint8_t> bytes, MapView* view) {
  Reader r(bytes);
  if (!r.Has(sizeof(kMapFileMagic))) return MapFileError::Truncated;
  if (std::memcmp(r.TakeSpan(4).data(), kMapFileMagic, 4) != 0) return MapFileError::WrongMagic;
  // This one check covers all the header fields taken below.
  if (!r.Has(kMapHeaderSize - 4)) return MapFileError::Truncated;
  const auto version = r.Take<std::uint32_t>();
  if (version < kMapFileOldestVersion || version > kMapFileVersion) return MapFileError::WrongVersion;
  MapInfo& info = view->info;
  for (float& v : info.origin) v = r.Take<float>();
  info.width = r.Take<float>();
  info.height = r.Take<float>();
  info.tileWidth = r.Take<float>();
  info.tileHeight = r.Take<float>();
  info.maxTiles = r.Take<std::int32_t>();
  info.maxPolys = r.Take<std::int32_t>();
  const auto tileCount = r.Take<std::int32_t>();
  const auto checksum = r.Take<std::uint32_t>();
  if (!HeaderNumbersSound(info)) return MapFileError::BadHeader;
  if (tileCount < 0 || !SlotsFit(info, tileCount, bytes.size())) return MapFileError::BadCounts;
  view->tiles.clear();
  for (std::int32_t i = 0; i < tileCount; ++i) {
    if (!r.Has(sizeof(std::int32_t))) return MapFileError::Truncated;
    const auto size = r.Take<std::int32_t>();
    // Tested before the cast, which would turn a negative length into a huge one.
    if (size <= 0) return MapFileError::BadHeader;
    if (!r.Has(static_cast<std::size_t>(size))) return MapFileError::Truncated;
    view->tiles.push_back(r.TakeSpan(static_cast<std::size_t>(size)));
  }
  // The hash runs to the end of the file, so bytes after the last tile count as well.
  if (MapFileChecksum(bytes, version) != checksum) return MapFileError::BadChecksum;
  return MapFileError::None;
}

bool WriteMapFile(const std::string& path, const MapInfo& info, const std::vector<std::vector<std::uint8_t>>& tiles,
                  std::string* error) {
  std::vector<std::uint8_t> out;
  out.reserve(kMapHeaderSize);
  PutBytes(&out, kMapFileMagic, 4);
  Put(&out, kMapFileVersion);
  for (float v : info.origin) Put(&out, v);
  Put(&out, info.width);
  Put(&out, info.height);
  Put(&out, info.tileWidth);
  Put(&out, info.tileHeight);
  Put(&out, info.maxTiles);
  Put(&out, info.maxPolys);
  Put(&out, static_cast<std::int32_t>(tiles.size()));
  Put(&out, std::uint32_t{0});  // checksum, filled in below
  for (const auto& tile : tiles) {
    if (tile.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      *error = "tile too large";
      return false;
    }
    Put(&out, static_cast<std::int32_t>(tile.size()));
    PutBytes(&out, tile.data(), tile.size());
  }
  const std::uint32_t checksum = MapFileChecksum(out, kMapFileVersion);
  std::memcpy(out.data() + kMapChecksumOffset, &checksum, sizeof(checksum));

  const std::string temp = path + ".tmp";
  // Written beside the target, so the rename stays within one file system and replaces the old map
  // in one step.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
  // interrupted call is repeated.
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = "cannot write " + temp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file. The descriptor is closed even when the sync fails.
  const bool synced = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    *error = "cannot store " + path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // Syncing the folder makes the rename itself last through a crash. A failure here is not
  // reported, as the new file is already in place.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace navmesh
