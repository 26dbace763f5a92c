// Detour's ray cast along the mesh surface with a bound on the polygons it
// walks through. Detour's own loop follows links until the ray leaves the
// mesh or ends; polygons that overlap or links that lead back (a crafted
// map) keep it going for ever. A sound ray crosses each polygon at most once,
// so more steps than the map has polygons means a loop: the cast stops with
// DT_FAILURE | DT_INVALID_PARAM.
//
// Otherwise the answers are Detour's dtNavMeshQuery::raycast: t is the hit
// fraction of the segment (FLT_MAX when the end lies on the mesh), hitNormal
// the wall's normal, path the polygons visited (DT_BUFFER_TOO_SMALL when they
// do not fit).
//
// Thread-safety: reads the mesh only; safe while nothing changes it.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

namespace navmesh {

struct RaycastResult {
  float t = 0;
  float hitNormal[3] = {0, 0, 0};
  int pathCount = 0;
};

dtStatus BoundedRaycast(const dtNavMesh& mesh, const dtQueryFilter& filter, dtPolyRef startRef, const float* startPos,
                        const float* endPos, int maxSteps, dtPolyRef* path, int maxPath, RaycastResult* result);

}  // namespace navmesh
