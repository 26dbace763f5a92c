// Checks a Detour tile before the mesh sees it. Detour trusts tile data: it
// indexes vertices, neighbours, detail meshes, the bounding-volume tree and
// off-mesh connections by the numbers stored in the tile, copies a polygon's
// vertices into fixed stack arrays and converts floats to integers without
// range checks. A tile passes only when every index is below its count, every
// count fits the tile's bytes, every float is finite and inside the world
// bounds, and the layout is the one Detour's own builder writes (ground
// polygons first, then one two-vertex polygon per off-mesh connection).
//
// Thread-safety: free functions without shared state.
#pragma once

#include <DetourNavMesh.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

namespace navmesh {

// No coordinate of a map or of a query point lies farther from 0 than this,
// in metres, so Detour's tile-coordinate conversions cannot overflow.
inline constexpr float kMaxCoordinate = 1.0e6f;

inline bool InWorld(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }
inline bool InWorld3(const float* p) { return InWorld(p[0]) && InWorld(p[1]) && InWorld(p[2]); }

struct TileLimits {
  std::int32_t maxPolys = 0;  // the map's polygons-per-tile limit
};

// Byte offsets of a tile's sections, in Detour's order; counts are taken as
// given (negative ones make no sense here).
struct TileLayout {
  std::size_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvTree, offMeshCons, end;
};
TileLayout LayoutOfTile(const dtMeshHeader& header);

// Null when the tile is sound, else the reason (a static text).
const char* TileProblem(std::span<const std::uint8_t> tile, const TileLimits& limits);

// The tile's polygon count; only meaningful for a tile that passed.
int TilePolyCount(std::span<const std::uint8_t> tile);

}  // namespace navmesh
