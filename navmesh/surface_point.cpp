/*
 * Measures in x, z how far inside a polygon a point lies, and from that tells callers whether a
 * known ground polygon can stand without a new search.
 */
#include "navmesh/surface_point.h"

#include <DetourCommon.h>

#include <algorithm>

namespace navmesh {

float PolygonClearance(const dtMeshTile& tile, const dtPoly& poly, const float* p) {
  float verts[DT_VERTS_PER_POLYGON * 3];
  float edgeDistance[DT_VERTS_PER_POLYGON];
  float edgeT[DT_VERTS_PER_POLYGON];
  const int nv = poly.vertCount;
  for (int i = 0; i < nv; ++i) dtVcopy(&verts[i * 3], &tile.verts[poly.verts[i] * 3]);
  if (!dtDistancePtPolyEdgesSqr(p, verts, nv, edgeDistance, edgeT)) return 0;
  return *std::min_element(edgeDistance, edgeDistance + nv);
}

bool SearchKeeps(const dtNavMesh& mesh, dtPolyRef ref, const float* p) {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (ref == 0 || dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly))) return false;
  if (poly->getType() != DT_POLYTYPE_GROUND) return false;
  // Both sides are squared: the 1e-3 margin becomes 1e-6. A point outside has clearance 0 and
  // fails too.
  return PolygonClearance(*tile, *poly, p) > kEdgeClearance * kEdgeClearance;
}

}  // namespace navmesh
