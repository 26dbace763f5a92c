// Detour's nearest-polygon search with fewer exact distance tests.
//
// Detour tests every polygon whose bounds meet the search box, in the order
// its tiles and bounding-volume trees give, and keeps the first with the
// lowest score (see surface_point.h). Here the polygons the box meets are
// gathered in that order first, with the least score each one's box allows;
// one of them (the caller's probe when the box meets it, else the one with
// the least bound) is tested, and its score bounds the answer's from above,
// so a polygon whose bound exceeds it cannot be the answer and is skipped.
// All others are tested in Detour's order with Detour's own closest-point
// test, so the answer is Detour's, bit for bit.
//
// Thread-safety: as for the dtNavMeshQuery used (one thread at a time).
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

namespace navmesh {

// The box of every polygon of a mesh (its vertices and its detail mesh's),
// widened a little for rounding. Immutable once built.
class PolyBoxes {
 public:
  struct Box {
    float low[3];
    float high[3];

    // Whether p lies over the box in x and z.
    bool Holds2D(const float* p) const {
      return (p[0] >= low[0]) & (p[0] <= high[0]) & (p[2] >= low[2]) & (p[2] <= high[2]);
    }
  };

  explicit PolyBoxes(const dtNavMesh& mesh);

  const Box& Of(const dtMeshTile& tile, const dtPoly& poly) const {
    return tiles_[static_cast<std::size_t>(&tile - first_)][static_cast<std::size_t>(&poly - tile.polys)];
  }

 private:
  const dtMeshTile* first_ = nullptr;  // the mesh's tile array
  std::vector<std::vector<Box>> tiles_;
};

// findNearestPoly(p, extents, filter), probe a polygon likely near p (0 for
// none): the same status, ref, point and over flag (point and over are set
// only when ref is not 0; over may be null).
dtStatus FindNearestPoly(const dtNavMeshQuery& query, const PolyBoxes& boxes, const float* p, const float* extents,
                         const dtQueryFilter& filter, dtPolyRef probe, dtPolyRef* ref, float* point,
                         bool* over = nullptr);

}  // namespace navmesh
