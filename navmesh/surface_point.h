// What the nearest-polygon search would answer for a point that is already
// on a polygon's surface, so that callers can skip the search.
//
// The search scores a polygon under the point by how far the point is above
// or below its surface beyond climb height (zero within it) and any other
// polygon by its squared distance, at least the squared horizontal distance
// to the edges of the polygon under the point. On a mesh whose polygons do
// not overlap, a point on a polygon's surface and clear of its edges is
// answered with that polygon and the point itself.
#pragma once

#include <DetourNavMesh.h>

namespace navmesh {

// A point this close to a polygon edge may be as near to the neighbour's
// surface; the search decides those.
inline constexpr float kEdgeClearance = 1e-3f;

// Squared distance from p to the polygon's nearest edge in x, z; 0 outside.
float PolygonClearance(const dtMeshTile& tile, const dtPoly& poly, const float* p);

// Whether p, placed on ref's surface by the search, lies clear of ref's
// edges, so the search from p itself would answer ref and p again.
bool SearchKeeps(const dtNavMesh& mesh, dtPolyRef ref, const float* p);

}  // namespace navmesh
