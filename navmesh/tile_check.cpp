/*
 * Checks the raw bytes of one Detour tile and names the first problem found, or gives null when
 * there is none. TileProblem copies out the header and has its counts, bounds and total size
 * checked first, because the section offsets from LayoutOfTile can be used for reading only after
 * that. It then goes through vertices, polygons with their detail meshes, bounding-volume nodes
 * and off-mesh connections, testing each index against the counts already accepted. The order of
 * the checks therefore matters: later ones read memory that earlier ones have shown to be in
 * range.
 */
#include "navmesh/tile_check.h"

#include <DetourNavMesh.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace navmesh {
namespace {

// Detour adds and subtracts one to tile coordinates when it looks for
// neighbours; this keeps that far from overflow.
constexpr int kMaxTileCoordinate = 1 << 24;
// A bounding-volume box is quantised into 16-bit integers.
constexpr float kMaxQuantised = 65535.0f;

// Copies the value out because the bytes need not be aligned for T. T must be trivially copyable,
// and the caller must have made sure that sizeof(T) bytes are there.
template <typename T>
T Load(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

bool AllInWorld(const std::uint8_t* at, std::size_t floats) {
  for (std::size_t i = 0; i < floats; ++i) {
    if (!InWorld(Load<float>(at + i * sizeof(float)))) return false;
  }
  return true;
}

// Size of a section in bytes, rounded up to a multiple of 4 as Detour lays tiles out: 3 items of
// 10 bytes take 30, and (30 + 3) with the low two bits cleared is 32.
std::size_t Section(std::size_t unit, int count) {
  return (unit * static_cast<std::size_t>(count) + 3) & ~std::size_t{3};
}

}  // namespace

// Offsets from the tile's start, in Detour's section order; end is the least size the data must
// have. With a 100-byte header and 5 vertices, verts is 100 and polys is 100 + 60 = 160.
TileLayout LayoutOfTile(const dtMeshHeader& h) {
  TileLayout l{};
  l.verts = Section(sizeof(dtMeshHeader), 1);
  l.polys = l.verts + Section(sizeof(float) * 3, h.vertCount);
  l.links = l.polys + Section(sizeof(dtPoly), h.polyCount);
  l.detailMeshes = l.links + Section(sizeof(dtLink), h.maxLinkCount);
  l.detailVerts = l.detailMeshes + Section(sizeof(dtPolyDetail), h.detailMeshCount);
  l.detailTris = l.detailVerts + Section(sizeof(float) * 3, h.detailVertCount);
  l.bvTree = l.detailTris + Section(4, h.detailTriCount);
  l.offMeshCons = l.bvTree + Section(sizeof(dtBVNode), h.bvNodeCount);
  l.end = l.offMeshCons + Section(sizeof(dtOffMeshConnection), h.offMeshConCount);
  return l;
}

namespace {

const char* HeaderProblem(const dtMeshHeader& h, std::size_t size, const TileLimits& limits) {
  if (h.magic != DT_NAVMESH_MAGIC) return "tile has wrong magic";
  if (h.version != DT_NAVMESH_VERSION) return "tile has wrong version";
  const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  // Must come before LayoutOfTile, where a negative count would turn into a huge unsigned size and
  // could wrap the offsets.
  for (int count : counts) {
    if (count < 0) return "tile has a negative count";
  }
  // Detour writes the end of its link free list at index maxLinkCount - 1.
  if (h.polyCount == 0 || h.maxLinkCount == 0) return "tile has no polygons or no links";
  if (h.polyCount > limits.maxPolys) return "tile has more polygons than the map allows";
  if (LayoutOfTile(h).end > size) return "tile sections overrun its data";
  if (h.x < -kMaxTileCoordinate || h.x > kMaxTileCoordinate || h.y < -kMaxTileCoordinate || h.y > kMaxTileCoordinate) {
    return "tile position out of range";
  }
  const float floats[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bmin[0], h.bmin[1],
                          h.bmin[2],        h.bmax[0],        h.bmax[1],       h.bmax[2]};
  for (float v : floats) {
    if (!InWorld(v)) return "tile has a number that is not finite or out of range";
  }
  if (!(h.walkableClimb >= 0)) return "tile has a negative climb";
  // Equal bounds pass, so a flat tile is accepted. With a scale of 2, an extent of 30000 gives
  // 60000 and fits, while 40000 gives 80000 and is refused.
  for (int axis = 0; axis < 3; ++axis) {
    if (!(h.bmin[axis] <= h.bmax[axis])) return "tile bounds are inverted";
    // Detour quantises a query box inside the tile bounds into 16 bits.
    if (!std::isfinite(h.bvQuantFactor) || !(h.bvQuantFactor >= 0) ||
        !(h.bvQuantFactor * (h.bmax[axis] - h.bmin[axis]) <= kMaxQuantised)) {
      return "tile has a bad bounding-volume scale";
    }
  }
  // Ground polygons come first and off-mesh ones follow from offMeshBase, one per connection: 10
  // polygons with a base of 8 need exactly 2 connections.
  if (h.offMeshBase < 0 || h.offMeshBase > h.polyCount || h.polyCount - h.offMeshBase != h.offMeshConCount) {
    return "tile off-mesh connections do not match its polygons";
  }
  // TileProblem reads a detail mesh for each ground polygon by the same index.
  if (h.detailMeshCount < h.offMeshBase) return "tile has fewer detail meshes than polygons";
  return nullptr;
}

const char* PolyProblem(const dtPoly& poly, int index, const dtMeshHeader& h) {
  const bool ground = index < h.offMeshBase;
  const unsigned type = poly.getType();
  if (type != (ground ? DT_POLYTYPE_GROUND : DT_POLYTYPE_OFFMESH_CONNECTION)) return "polygon has the wrong type";
  // Detour copies a polygon's vertices into arrays of DT_VERTS_PER_POLYGON.
  if (ground ? (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) : poly.vertCount != 2) {
    return "polygon has a bad vertex count";
  }
  for (int j = 0; j < poly.vertCount; ++j) {
    if (poly.verts[j] >= h.vertCount) return "polygon vertex index out of range";
    // An edge's neighbour is 0 for none, DT_EXT_LINK plus a side from 0 to 7 for another tile, or
    // else a polygon index plus one. Hence a value equal to offMeshBase is still valid: it names
    // the last ground polygon.
    const unsigned short nei = poly.neis[j];
    if (nei == 0) continue;
    if (!ground) return "off-mesh polygon has neighbours";
    if (nei & DT_EXT_LINK) {
      if ((nei & ~DT_EXT_LINK) > 7) return "polygon has a bad tile-edge direction";
    } else if (nei > h.offMeshBase) {
      return "polygon neighbour index out of range";
    }
  }
  return nullptr;
}

const char* DetailProblem(const dtPolyDetail& detail, const dtPoly* poly, const std::uint8_t* tris,
                          const dtMeshHeader& h) {
  // Summed in 64 bits, because in 32 bits a base of 4294967295 plus 2 would wrap to 1 and pass.
  if (std::uint64_t{detail.vertBase} + detail.vertCount > static_cast<std::uint64_t>(h.detailVertCount) ||
      std::uint64_t{detail.triBase} + detail.triCount > static_cast<std::uint64_t>(h.detailTriCount)) {
    return "detail mesh range out of range";
  }
  if (poly == nullptr) return nullptr;
  // Triangle indices count the polygon's own vertices first, then the detail ones: with 6 and 3
  // the limit is 9, and index 8 is the third detail vertex.
  const int limit = poly->vertCount + detail.vertCount;
  // Stays false for a detail mesh without triangles, so that is refused too.
  bool boundary = false;
  for (int t = 0; t < detail.triCount; ++t) {
    const std::uint8_t* tri = tris + (std::size_t{detail.triBase} + static_cast<std::size_t>(t)) * 4;
    if (tri[0] >= limit || tri[1] >= limit || tri[2] >= limit) return "detail triangle index out of range";
    for (int edge = 0; edge < 3; ++edge)
      boundary |= (dtGetDetailTriEdgeFlags(tri[3], edge) & DT_DETAIL_EDGE_BOUNDARY) != 0;
  }
  // Detour's nearest point on a polygon walks its boundary triangles and
  // reads through a null pointer when there are none.
  if (!boundary) return "detail mesh has no boundary edge";
  return nullptr;
}

}  // namespace

const char* TileProblem(std::span<const std::uint8_t> tile, const TileLimits& limits) {
  if (tile.size() < sizeof(dtMeshHeader)) return "tile shorter than its header";
  const auto h = Load<dtMeshHeader>(tile.data());
  if (const char* problem = HeaderProblem(h, tile.size(), limits)) return problem;
  const TileLayout l = LayoutOfTile(h);
  const std::uint8_t* base = tile.data();

  if (!AllInWorld(base + l.verts, 3 * static_cast<std::size_t>(h.vertCount)) ||
      !AllInWorld(base + l.detailVerts, 3 * static_cast<std::size_t>(h.detailVertCount))) {
    return "tile vertex is not finite or out of range";
  }
  // Each detail triangle belongs to one polygon: the surface walk keeps one
  // set of neighbour links per triangle, indexed within its polygon.
  std::vector<bool> triangleTaken(static_cast<std::size_t>(h.detailTriCount), false);
  for (int i = 0; i < h.polyCount; ++i) {
    const auto poly = Load<dtPoly>(base + l.polys + i * sizeof(dtPoly));
    if (const char* problem = PolyProblem(poly, i, h)) return problem;
    if (i < h.offMeshBase) {
      const auto detail = Load<dtPolyDetail>(base + l.detailMeshes + i * sizeof(dtPolyDetail));
      if (const char* problem = DetailProblem(detail, &poly, base + l.detailTris, h)) return problem;
      // DetailProblem has shown that this range ends within detailTriCount, so the sum cannot wrap
      // and t is a valid index. Ranges 0 to 3 and 3 to 5 would clash at triangle 3.
      for (unsigned t = detail.triBase; t < detail.triBase + detail.triCount; ++t) {
        if (triangleTaken[t]) return "detail meshes share triangles";
        triangleTaken[t] = true;
      }
    }
  }
  // Detail meshes beyond the ground polygons have no polygon to check against, so only their
  // ranges are tested.
  for (int i = h.offMeshBase; i < h.detailMeshCount; ++i) {
    const auto detail = Load<dtPolyDetail>(base + l.detailMeshes + i * sizeof(dtPolyDetail));
    if (const char* problem = DetailProblem(detail, nullptr, nullptr, h)) return problem;
  }
  for (int n = 0; n < h.bvNodeCount; ++n) {
    const auto node = Load<dtBVNode>(base + l.bvTree + n * sizeof(dtBVNode));
    // The smallest int is ruled out first, as negating it overflows. In a tree of 10 nodes, node 7
    // may jump by at most 3, to index 10, which is just past the last node and ends the walk.
    if (node.i >= 0) {
      if (node.i >= h.polyCount) return "bounding-volume leaf out of range";
    } else if (node.i == std::numeric_limits<int>::min() || -node.i > h.bvNodeCount - n) {
      // Detour jumps ahead by -i; the jump must land inside the tree.
      return "bounding-volume escape out of range";
    }
  }
  for (int k = 0; k < h.offMeshConCount; ++k) {
    const std::uint8_t* at = base + l.offMeshCons + k * sizeof(dtOffMeshConnection);
    const auto con = Load<dtOffMeshConnection>(at);
    if (con.poly != h.offMeshBase + k) return "off-mesh connection polygon out of range";
    if (!AllInWorld(at + offsetof(dtOffMeshConnection, pos), 6) || !InWorld(con.rad) || !(con.rad >= 0)) {
      return "off-mesh connection is not finite or out of range";
    }
  }
  return nullptr;
}

// Reads the header without a size check, so the tile must hold at least a whole header, as one
// accepted by TileProblem does.
int TilePolyCount(std::span<const std::uint8_t> tile) { return Load<dtMeshHeader>(tile.data()).polyCount; }

}  // namespace navmesh
