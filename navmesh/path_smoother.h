// Turns a polygon corridor into an evenly stepped path on the mesh surface.
//
// The corridor's straight path (its corners) is followed; each leg is cut into
// pieces of at most stepSize metres and every inner point is placed on the
// mesh surface. A corner closer than slop to the previous kept corner is
// merged into it (slop is kept below the agent radius by callers, so merging
// never cuts into an obstacle). The first point is the corridor start, the
// last the corridor end clamped to the last polygon.
//
// Placing a point: the walk carries the corridor polygon and the detail
// triangle the last point was on, steps across triangle edges to the one the
// point lies in, and on leaving the polygon looks a few corridor polygons
// ahead. A point inside one of them (clear of its edges) takes that surface's
// height, which is where the nearest-polygon search would put it too, when it
// is within climb height of it, or when no surface could be nearer: clear of
// the polygon's edges by more than the excess, or with bounds (null for none)
// showing no surface within that excess around it. Any other point (near an
// edge, off the corridor after a merged corner) falls back to that search.
// Placement::NearestSearch searches for every point, as a reference.
//
// Thread-safety: as for the dtNavMeshQuery passed in (one thread at a time).
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

#include "navmesh/detail_links.h"
#include "navmesh/height_bounds.h"
#include "navmesh/nearest_poly.h"

namespace navmesh {

inline constexpr int kMaxSmoothPoints = 8192;

enum class Placement { CorridorWalk, NearestSearch };

// Appends x, y, z per point to points (cleared first). Returns a Detour status;
// DT_FAILURE | DT_INVALID_PARAM for an empty corridor or a step size or slop
// that is not a positive (step) / non-negative (slop) number, DT_FAILURE |
// DT_BUFFER_TOO_SMALL when the path would exceed kMaxSmoothPoints.
// What the map keeps to speed the walk up: links between detail triangles,
// height bounds and polygon boxes (either may be null).
struct SurfaceAids {
  const DetailLinks* links;
  const HeightBounds* bounds;
  const PolyBoxes* boxes;
};

dtStatus SmoothPath(const dtNavMeshQuery& query, const dtQueryFilter& filter, const SurfaceAids& aids,
                    const float* start, const float* end, const dtPolyRef* corridor, int corridorSize, float stepSize,
                    float slop, std::vector<float>* points, Placement placement = Placement::CorridorWalk);

}  // namespace navmesh
