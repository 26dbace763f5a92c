// Which detail triangle of a polygon lies across each edge of another, for
// every polygon of a mesh, so a walk over the surface steps from triangle to
// triangle without searching. Three bytes per detail triangle.
//
// Thread-safety: immutable once built.
#pragma once

#include <DetourNavMesh.h>

#include <vector>

namespace navmesh {

class DetailLinks {
 public:
  explicit DetailLinks(const dtNavMesh& mesh);

  // The triangle of the same polygon across edge (0: corners 0-1, 1: 0-2,
  // 2: 1-2) of detail triangle j of poly in tile, or -1 on the polygon's
  // boundary.
  int Across(const dtMeshTile& tile, const dtPoly& poly, int j, int edge) const;

 private:
  static constexpr unsigned char kNone = 0xff;

  const dtMeshTile* first_ = nullptr;              // the mesh's tile array
  std::vector<std::vector<unsigned char>> tiles_;  // per tile: 3 per detail triangle
};

}  // namespace navmesh
