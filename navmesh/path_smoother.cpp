#include "navmesh/path_smoother.h"

#include <DetourCommon.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace navmesh {
namespace {

constexpr int kMaxCorners = 512;
// How far above or below a point on a leg the surface is looked for.
constexpr float kSurfaceExtents[3] = {0.25f, 2.0f, 0.25f};

// How many corridor polygons past the current one a point is looked for in.
constexpr int kLookAhead = 8;
// A point this close to a polygon edge may be as near to the neighbour's
// surface; the search decides those.
constexpr float kEdgeClearance = 1e-3f;

float Distance2D(const float* a, const float* b) {
  const float dx = b[0] - a[0];
  const float dz = b[2] - a[2];
  return std::sqrt(dx * dx + dz * dz);
}

float LengthSqr2D(const float* a, const float* b) {
  const float dx = b[0] - a[0];
  const float dz = b[2] - a[2];
  return dx * dx + dz * dz;
}

// With the barycentric test of dtClosestHeightPointTriangle: the squared
// distance from p to the nearest edge of the triangle when p is inside it,
// else a negative number.
float InsideClearance(const float* p, const float* a, const float* b, const float* c) {
  float v0[3], v1[3], v2[3];
  dtVsub(v0, c, a);
  dtVsub(v1, b, a);
  dtVsub(v2, p, a);
  float denom = v0[0] * v1[2] - v0[2] * v1[0];
  if (std::fabs(denom) < 1e-6f) return -1;
  float u = v1[2] * v2[0] - v1[0] * v2[2];
  float v = v0[0] * v2[2] - v0[2] * v2[0];
  if (denom < 0) {
    denom = -denom;
    u = -u;
    v = -v;
  }
  const float w = denom - u - v;
  if (u < 0 || v < 0 || w < 0) return -1;
  // Twice the area over an edge's length is the height above that edge.
  return std::min({u * u / LengthSqr2D(a, b), v * v / LengthSqr2D(a, c), w * w / LengthSqr2D(b, c)});
}

// Places the inner points of a smoothed path on the surface.
//
// The nearest-polygon search scores a polygon under the point by how far the
// point is above or below it beyond climb height (zero within it), any other
// polygon by its squared distance. On a mesh whose polygons do not overlap, a
// polygon under the point whose score is below the squared distance to its
// own edges is the search's answer, at the height Detour takes from the one
// detail triangle the point lies in. The point's distance to the edges of
// that triangle is a lower bound of its distance to the polygon's edges.
class SurfacePlacer {
 public:
  SurfacePlacer(const dtNavMeshQuery& query, const dtQueryFilter& filter, const dtPolyRef* corridor, int size,
                Placement placement)
      : query_(query),
        mesh_(*query.getAttachedNavMesh()),
        filter_(filter),
        corridor_(corridor),
        size_(size),
        placement_(placement) {}

  // out := p on the surface; p itself when no polygon is near.
  void Place(const float* p, float* out) {
    if (placement_ == Placement::CorridorWalk && OnCorridor(p, out)) return;
    dtPolyRef ref = 0;
    if (dtStatusSucceed(query_.findNearestPoly(p, kSurfaceExtents, &filter_, &ref, out)) && ref != 0) return;
    dtVcopy(out, p);
  }

 private:
  struct Surface {
    float height = 0;
    float clearance = 0;  // squared distance to the nearest edge of the triangle
  };

  bool OnCorridor(const float* p, float* out) {
    const int last = std::min(size_ - 1, at_ + kLookAhead);
    for (int i = at_; i <= last; ++i) {
      const dtMeshTile* tile = nullptr;
      const dtPoly* poly = nullptr;
      mesh_.getTileAndPolyByRefUnsafe(corridor_[i], &tile, &poly);
      if (poly->getType() != DT_POLYTYPE_GROUND) continue;
      Surface surface;
      const bool lastTriangle = i == at_ && OnTriangle(*tile, *poly, p, triangle_, &surface);
      if (!lastTriangle && (!InsidePolygon(*tile, *poly, p) || !OnDetail(*tile, *poly, p, &surface))) continue;
      at_ = i;
      return Settle(corridor_[i], *tile, *poly, p, &surface, out);
    }
    return false;
  }

  // Whether the search would answer p with the polygon's surface under it;
  // out then receives that point.
  bool Settle(dtPolyRef ref, const dtMeshTile& tile, const dtPoly& poly, const float* p, Surface* surface,
              float* out) const {
    constexpr float kClear = kEdgeClearance * kEdgeClearance;
    bool exact = surface->clearance > kClear;  // the polygon's clearance, not a bound of it
    if (surface->clearance <= kClear) {
      // Near a triangle edge: Detour decides which triangle gives the height.
      surface->clearance = PolygonClearance(tile, poly, p);
      exact = true;
      bool over = false;
      if (surface->clearance <= kClear || dtStatusFailed(query_.closestPointOnPoly(ref, p, out, &over)) || !over) {
        return false;
      }
      surface->height = out[1];
    }
    const float dy = std::fabs(p[1] - surface->height);
    if (dy > kSurfaceExtents[1]) return false;
    const float beyondClimb = dy - tile.header->walkableClimb;
    if (beyondClimb > 0) {
      const auto clearEnough = [&] { return beyondClimb * beyondClimb < 0.5f * surface->clearance; };
      if (!clearEnough() && (exact || (surface->clearance = PolygonClearance(tile, poly, p), !clearEnough()))) {
        return false;
      }
    }
    out[0] = p[0];
    out[1] = surface->height;
    out[2] = p[2];
    return true;
  }

  // Squared distance from p to the polygon's nearest edge; 0 when outside.
  static float PolygonClearance(const dtMeshTile& tile, const dtPoly& poly, const float* p) {
    float verts[DT_VERTS_PER_POLYGON * 3];
    float edgeDistance[DT_VERTS_PER_POLYGON];
    float edgeT[DT_VERTS_PER_POLYGON];
    const int nv = poly.vertCount;
    for (int i = 0; i < nv; ++i) dtVcopy(&verts[i * 3], &tile.verts[poly.verts[i] * 3]);
    if (!dtDistancePtPolyEdgesSqr(p, verts, nv, edgeDistance, edgeT)) return 0;
    return *std::min_element(edgeDistance, edgeDistance + nv);
  }

  static bool InsidePolygon(const dtMeshTile& tile, const dtPoly& poly, const float* p) {
    float verts[DT_VERTS_PER_POLYGON * 3];
    const int nv = poly.vertCount;
    for (int i = 0; i < nv; ++i) dtVcopy(&verts[i * 3], &tile.verts[poly.verts[i] * 3]);
    return dtPointInPolygon(p, verts, nv);
  }

  // Whether p lies in detail triangle j of the polygon; surface receives
  // Detour's height there and the clearance from the triangle's edges.
  static bool OnTriangle(const dtMeshTile& tile, const dtPoly& poly, const float* p, int j, Surface* surface) {
    const dtPolyDetail& detail = tile.detailMeshes[&poly - tile.polys];
    if (j >= detail.triCount) return false;
    const auto vertex = [&](unsigned char k) {
      return k < poly.vertCount ? &tile.verts[poly.verts[k] * 3]
                                : &tile.detailVerts[(detail.vertBase + (k - poly.vertCount)) * 3];
    };
    const unsigned char* t = &tile.detailTris[(detail.triBase + static_cast<unsigned>(j)) * 4];
    const float* a = vertex(t[0]);
    const float* b = vertex(t[1]);
    const float* c = vertex(t[2]);
    surface->clearance = InsideClearance(p, a, b, c);
    return surface->clearance >= 0 && dtClosestHeightPointTriangle(p, a, b, c, surface->height);
  }

  // Finds the detail triangle p lies in, nearest in storage order to the last
  // one used first (Recast writes them roughly in place order).
  bool OnDetail(const dtMeshTile& tile, const dtPoly& poly, const float* p, Surface* surface) {
    const int count = tile.detailMeshes[&poly - tile.polys].triCount;
    const int from = std::min(triangle_, count - 1);
    for (int step = 0; from + step < count || from - step - 1 >= 0; ++step) {
      for (const int j : {from + step, from - step - 1}) {
        if (j >= 0 && j < count && OnTriangle(tile, poly, p, j, surface)) {
          triangle_ = j;
          return true;
        }
      }
    }
    return false;
  }

  const dtNavMeshQuery& query_;
  const dtNavMesh& mesh_;
  const dtQueryFilter& filter_;
  const dtPolyRef* corridor_;
  const int size_;
  const Placement placement_;
  int at_ = 0;        // corridor index of the polygon the walk is on
  int triangle_ = 0;  // detail triangle of that polygon last used
};

}  // namespace

dtStatus SmoothPath(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* start, const float* end,
                    const dtPolyRef* corridor, int corridorSize, float stepSize, float slop, std::vector<float>* points,
                    Placement placement) {
  points->clear();
  if (corridorSize <= 0 || !(stepSize > 0) || !std::isfinite(stepSize) || !(slop >= 0) || !std::isfinite(slop)) {
    return DT_FAILURE | DT_INVALID_PARAM;
  }
  std::array<float, kMaxCorners * 3> corners;
  std::array<unsigned char, kMaxCorners> flags;
  std::array<dtPolyRef, kMaxCorners> refs;
  int cornerCount = 0;
  const dtStatus status = query.findStraightPath(start, end, corridor, corridorSize, corners.data(), flags.data(),
                                                 refs.data(), &cornerCount, kMaxCorners);
  if (dtStatusFailed(status) || cornerCount == 0) return DT_FAILURE | DT_INVALID_PARAM;

  SurfacePlacer placer(query, filter, corridor, corridorSize, placement);
  points->insert(points->end(), corners.data(), corners.data() + 3);
  const float* previous = corners.data();
  for (int i = 1; i < cornerCount; ++i) {
    const float* corner = corners.data() + i * 3;
    const bool last = i == cornerCount - 1;
    const float length = Distance2D(previous, corner);
    if (!last && length <= slop) continue;
    // Compared as a float first: a tiny step over a long leg overflows an int.
    const float wanted = std::ceil(length / stepSize);
    const int room = kMaxSmoothPoints - static_cast<int>(points->size() / 3);
    if (!(wanted <= static_cast<float>(room))) {
      points->clear();
      return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    }
    const int pieces = std::max(1, static_cast<int>(wanted));
    for (int k = 1; k < pieces; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(pieces);
      float p[3];
      for (int axis = 0; axis < 3; ++axis) p[axis] = previous[axis] + (corner[axis] - previous[axis]) * t;
      float onSurface[3];
      placer.Place(p, onSurface);
      points->insert(points->end(), onSurface, onSurface + 3);
    }
    points->insert(points->end(), corner, corner + 3);
    previous = corner;
  }
  return DT_SUCCESS | (status & DT_STATUS_DETAIL_MASK);
}

}  // namespace navmesh
