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
//       48     4  checksum: FNV-1a (32 bit) of every byte after the header
//       52     -  per tile: int32 byte size, then Detour tile data of that size
//
// ParseMapFile checks everything the header says against the bytes present
// and the checksum against the payload, so a damaged file is refused before
// Detour reads it (Detour trusts tile data). The loader also checks that each
// tile's sections fit its size.
// Thread-safety: free functions without shared state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace navmesh {

inline constexpr char kMapFileMagic[4] = {'V', 'N', 'A', 'V'};
inline constexpr std::uint32_t kMapFileVersion = 1;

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

enum class MapFileError { None, Missing, Truncated, WrongMagic, WrongVersion, BadHeader, BadChecksum };

const char* MapFileErrorText(MapFileError error);

// Reads the whole file at path into bytes. False when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>* bytes);

std::uint32_t MapFileChecksum(std::span<const std::uint8_t> payload);

// Parses bytes; on failure returns the reason and leaves view unspecified.
MapFileError ParseMapFile(std::span<const std::uint8_t> bytes, MapView* view);

// Writes info and tiles to path, replacing any file there atomically (written
// beside it, flushed, renamed). False with a reason in error on failure.
bool WriteMapFile(const std::string& path, const MapInfo& info,
                  const std::vector<std::vector<std::uint8_t>>& tiles, std::string* error);

}  // namespace navmesh
