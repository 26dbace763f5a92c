// The map file of the navigation library: a small header followed by Detour
// tiles, all little-endian as written by this machine.
//
//   offset  size  field
//        0     4  magic "VNAV"
//        4     4  version (kMapFileVersion)
//        8    12  origin x, y, z: the minimum corner of the mesh bounds
//       20     8  width (extent on x), height (extent on z), metres
//       28    20  dtNavMeshParams: tile width, tile height, max tiles, max polys,
//                 and the tile count that follows
//       48     4  checksum: FNV-1a (32 bit) of every other byte of the file;
//                 version 1 files (still read) left the header out of it
//       52     -  per tile: int32 byte size, then Detour tile data of that size
//
// ParseMapFile checks everything the header says against the bytes present:
// finite coordinates, tiles no smaller than kMinTileSide, no more tile slots
// than the file's size justifies (Detour allocates every slot up front) and
// tile and polygon limits that fit a 32-bit polygon reference. The checksum
// only catches accidental damage (anyone can recompute it); the tiles' own
// checks (tile_check.h) are what keep a crafted file from Detour.
// Thread-safety: free functions without shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace navmesh {

inline constexpr char kMapFileMagic[4] = {'V', 'N', 'A', 'V'};
inline constexpr std::uint32_t kMapFileVersion = 2;
inline constexpr std::uint32_t kMapFileOldestVersion = 1;
inline constexpr std::size_t kMapHeaderSize = 52;
inline constexpr std::size_t kMapChecksumOffset = 48;
// Smallest tile side in metres: a nearest-polygon search visits every tile
// cell its box touches.
inline constexpr float kMinTileSide = 0.25f;
// A map may declare one tile slot per this many bytes of file.
inline constexpr std::size_t kFileBytesPerTileSlot = 16;

struct MapInfo {
  float origin[3] = {0, 0, 0};
  float width = 0;
  float height = 0;
  float tileWidth = 0;
  float tileHeight = 0;
  std::int32_t maxTiles = 0;
  std::int32_t maxPolys = 0;
};

// A parsed map file; the tiles point into the bytes it was parsed from.
struct MapView {
  MapInfo info;
  std::vector<std::span<const std::uint8_t>> tiles;
};

enum class MapFileError { None, Missing, Truncated, WrongMagic, WrongVersion, BadHeader, BadCounts, BadChecksum };

const char* MapFileErrorText(MapFileError error);

// Reads the whole file at path into bytes. False when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes);

// The checksum of a whole file (header included, its checksum field skipped,
// for version 2 and later); 0 for bytes shorter than a header.
std::uint32_t MapFileChecksum(std::span<const std::uint8_t> file, std::uint32_t version);

// Parses bytes; on failure returns the reason and leaves view unspecified.
MapFileError ParseMapFile(std::span<const std::uint8_t> bytes, MapView* view);

// Writes info and tiles to path, replacing any file there atomically (written
// beside it, flushed, renamed). False with a reason in error on failure.
bool WriteMapFile(const std::string& path, const MapInfo& info, const std::vector<std::vector<std::uint8_t>>& tiles,
                  std::string* error);

}  // namespace navmesh
