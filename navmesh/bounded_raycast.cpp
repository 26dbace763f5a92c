/*
 * Walks a straight segment over a Detour mesh polygon by polygon, judging everything in the x, z
 * plane. Each step clips the segment against the current polygon, records the polygon, and looks
 * for a link over the edge where the segment leaves. Passes and CrossesPortal decide whether a
 * link may be taken; with none left, that edge is the wall that was hit. The step budget is spent
 * once per polygon, so the walk ends even when links form a loop.
 */
#include "navmesh/bounded_raycast.h"

#include <DetourCommon.h>

#include <cfloat>

namespace navmesh {
namespace {

// Whether the ray's crossing of the polygon edge, at fraction tmax, lies in
// the part of the edge a tile-border link covers.
bool CrossesPortal(const dtMeshTile& tile, const dtPoly& poly, const dtLink& link, const float* startPos,
                   const float* endPos, float tmax) {
  // Detour stores the covered part of a border edge as two bytes, so 0 to 255 is the whole edge.
  if (link.bmin == 0 && link.bmax == 255) return true;
  const int v0 = poly.verts[link.edge];
  const int v1 = poly.verts[link.edge + 1 < poly.vertCount ? link.edge + 1 : 0];
  const float* left = &tile.verts[v0 * 3];
  const float* right = &tile.verts[v1 * 3];
  int axis = 0;
  // Borders on sides 0 and 4 face along x, so their edges run along z; sides 2 and 6 are the other
  // way round. A partial link on another side is not followed.
  if (link.side == 0 || link.side == 4) {
    axis = 2;
  } else if (link.side != 2 && link.side != 6) {
    return false;
  }
  const float s = 1.0f / 255.0f;
  // For an edge from x = 10 to x = 20, bmin 51 and bmax 102 give the stretch from 12 to 14.
  float lmin = left[axis] + (right[axis] - left[axis]) * (link.bmin * s);
  float lmax = left[axis] + (right[axis] - left[axis]) * (link.bmax * s);
  if (lmin > lmax) dtSwap(lmin, lmax);
  const float at = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
  return at >= lmin && at <= lmax;
}

// dtQueryFilter's own test, which the library keeps inline in its sources.
bool Passes(const dtQueryFilter& filter, const dtPoly& poly) {
  return (poly.flags & filter.getIncludeFlags()) != 0 && (poly.flags & filter.getExcludeFlags()) == 0;
}

}  // namespace

dtStatus BoundedRaycast(const dtNavMesh& mesh, const dtQueryFilter& filter, dtPolyRef startRef, const float* startPos,
                        const float* endPos, int maxSteps, dtPolyRef* path, int maxPath, RaycastResult* result) {
  *result = RaycastResult{};
  if (!mesh.isValidPolyRef(startRef) || !dtVisfinite(startPos) || !dtVisfinite(endPos)) {
    return DT_FAILURE | DT_INVALID_PARAM;
  }
  dtStatus status = DT_SUCCESS;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  mesh.getTileAndPolyByRefUnsafe(startRef, &tile, &poly);
  float verts[DT_VERTS_PER_POLYGON * 3];
  int n = 0;
  for (dtPolyRef cur = startRef; cur != 0;) {
    // Counted before the polygon is looked at, so a maxSteps of 0 fails at once. pathCount is
    // still 0 on this return.
    if (maxSteps-- <= 0) return DT_FAILURE | DT_INVALID_PARAM;
    const int nv = poly->vertCount;
    for (int i = 0; i < nv; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    float tmin = 0;
    float tmax = 0;
    int segMin = 0;
    int segMax = 0;
    if (!dtIntersectSegmentPoly2D(startPos, endPos, verts, nv, tmin, tmax, segMin, segMax)) {
      // The ray misses this polygon: keep the last t.
      result->pathCount = n;
      return status;
    }
    if (tmax > result->t) result->t = tmax;
    if (n < maxPath) {
      path[n++] = cur;
    } else {
      // A full path does not end the walk: t and the wall's normal are still worked out.
      status |= DT_BUFFER_TOO_SMALL;
    }
    if (segMax == -1) {
      // The end lies inside this polygon.
      result->t = FLT_MAX;
      result->pathCount = n;
      return status;
    }
    dtPolyRef next = 0;
    const dtMeshTile* nextTile = nullptr;
    const dtPoly* nextPoly = nullptr;
    // A border edge can have several links, one for each neighbour it touches; the first that
    // passes is taken.
    for (unsigned int i = poly->firstLink; i != DT_NULL_LINK; i = tile->links[i].next) {
      const dtLink& link = tile->links[i];
      if (static_cast<int>(link.edge) != segMax) continue;
      const dtMeshTile* linkTile = nullptr;
      const dtPoly* linkPoly = nullptr;
      mesh.getTileAndPolyByRefUnsafe(link.ref, &linkTile, &linkPoly);
      if (linkPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      if (!Passes(filter, *linkPoly)) continue;
      if (link.side == 0xff || CrossesPortal(*tile, *poly, link, startPos, endPos, tmax)) {
        next = link.ref;
        nextTile = linkTile;
        nextPoly = linkPoly;
        break;
      }
    }
    if (next == 0) {
      // A wall: its normal points back into the polygon.
      const float* va = &verts[segMax * 3];
      const float* vb = &verts[(segMax + 1 < nv ? segMax + 1 : 0) * 3];
      result->hitNormal[0] = vb[2] - va[2];
      result->hitNormal[1] = 0;
      result->hitNormal[2] = -(vb[0] - va[0]);
      dtVnormalize(result->hitNormal);
      result->pathCount = n;
      return status;
    }
    // These three describe one polygon and must change together.
    cur = next;
    tile = nextTile;
    poly = nextPoly;
  }
  result->pathCount = n;
  return status;
}

}  // namespace navmesh
