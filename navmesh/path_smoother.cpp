#include "navmesh/path_smoother.h"

#include <DetourCommon.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "navmesh/detail_triangle.h"
#include "navmesh/surface_point.h"

namespace navmesh {
namespace {

constexpr int kMaxCorners = 512;
// How far above or below a point on a leg the surface is looked for.
constexpr float kSurfaceExtents[3] = {0.25f, 2.0f, 0.25f};

// How many corridor polygons past the current one a point is looked for in.
constexpr int kLookAhead = 32;

float Distance2D(const float* a, const float* b) {
  const float dx = b[0] - a[0];
  const float dz = b[2] - a[2];
  return std::sqrt(dx * dx + dz * dz);
}

// Places the inner points of a smoothed path on the surface.
//
// The nearest-polygon search scores a polygon under the point by how far the
// point is above or below it beyond climb height (zero within it), any other
// polygon by its squared distance, which is at least the squared horizontal
// distance to the edges of the polygon under the point. On a mesh whose
// polygons do not overlap, a polygon under the point whose score is below the
// squared distance to its own edges is the search's answer, at the height
// Detour takes from the one detail triangle the point lies in. The point's
// distance to the edges of that triangle is a lower bound of its distance to
// the polygon's edges.
//
// Closer to an edge than that, only surface within the score's square root
// of the point could beat the polygon under it; the height bounds may show
// there is none.
class SurfacePlacer {
 public:
  SurfacePlacer(const dtNavMeshQuery& query, const dtQueryFilter& filter, const SurfaceAids& aids,
                const dtPolyRef* corridor, int size, Placement placement)
      : query_(query),
        mesh_(*query.getAttachedNavMesh()),
        filter_(filter),
        bounds_(aids.bounds),
        boxes_(aids.boxes),
        links_(*aids.links),
        corridor_(corridor),
        size_(size),
        placement_(placement) {}

  // out := p on the surface when p lies well inside the walk's current
  // triangle and no other surface is nearer; the common case, kept short.
  bool PlaceInTriangle(const float* p, float* out) const {
    const Triangle& t = triangle_;
    if (t.index < 0 || t.area == 0) return false;
    const float dx = p[0] - t.vertex[0][0];
    const float dz = p[2] - t.vertex[0][2];
    const float u = t.sign * (t.ba[1] * dx - t.ba[0] * dz);
    const float v = t.sign * (t.ca[0] * dz - t.ca[1] * dx);
    const float w = t.area - u - v;
    if (!((u > 0) & (v > 0) & (w > 0) & (u * u > t.clearAreaSqr[0]) & (v * v > t.clearAreaSqr[1]) &
          (w * w > t.clearAreaSqr[2]))) {
      return false;
    }
    float height = 0;
    if (!HeightAt(t, u, v, &height)) return false;
    const float dy = std::fabs(p[1] - height);
    if (!(dy <= kSurfaceExtents[1])) return false;
    if (dy > climb_) {
      const float clearance = std::min(u * u / t.edgeSqr[0], std::min(v * v / t.edgeSqr[1], w * w / t.edgeSqr[2]));
      if (!NoneNearer(p, dy - climb_, clearance)) return false;
    }
    out[0] = p[0];
    out[1] = height;
    out[2] = p[2];
    return true;
  }

  // out := p on the surface; p itself when no polygon is near.
  void Place(const float* p, float* out) {
    if (placement_ == Placement::CorridorWalk && OnCorridor(p, out)) return;
    // The walk's polygon is beside the point (near an edge of it, or just
    // left): a good probe for the search.
    dtPolyRef ref = 0;
    const dtStatus status =
        placement_ == Placement::CorridorWalk && boxes_ != nullptr
            ? FindNearestPoly(query_, *boxes_, p, kSurfaceExtents, filter_, corridor_[at_], &ref, out)
            : query_.findNearestPoly(p, kSurfaceExtents, &filter_, &ref, out);
    if (dtStatusSucceed(status) && ref != 0) return;
    dtVcopy(out, p);
  }

 private:
  struct Polygon {
    dtPolyRef ref = 0;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
  };

  struct Surface {
    float height = 0;
    float clearance = 0;  // squared distance to the nearest edge of the triangle
  };

  // The corridor polygon at index i, looked up once per path: the walk only
  // moves forward, within kLookAhead of where it is.
  const Polygon& PolygonAt(int i) {
    for (; resolved_ <= i; ++resolved_) {
      Polygon& slot = window_[resolved_ % kWindow];
      slot.ref = corridor_[resolved_];
      mesh_.getTileAndPolyByRefUnsafe(slot.ref, &slot.tile, &slot.poly);
    }
    return window_[i % kWindow];
  }

  // Whether p lies over a corridor polygon where the search would answer it
  // with that polygon's surface; out then receives that point.
  bool OnCorridor(const float* p, float* out) {
    Surface surface;
    int from = at_;
    if (triangle_.index >= 0) {
      const Polygon& polygon = PolygonAt(at_);
      climb_ = polygon.tile->header->walkableClimb;
      if (WalkTo(polygon, p, &surface)) return Settle(polygon, p, &surface, out);
      ++from;  // the walk left that polygon
    }
    const int last = std::min(size_ - 1, at_ + kLookAhead);
    for (int i = from; i <= last; ++i) {
      const Polygon& polygon = PolygonAt(i);
      if (polygon.poly->getType() != DT_POLYTYPE_GROUND || !OnDetail(polygon, p, &surface)) continue;
      at_ = i;
      climb_ = polygon.tile->header->walkableClimb;
      return Settle(polygon, p, &surface, out);
    }
    triangle_.index = -1;
    return false;
  }

  // Whether the search would answer p with the polygon's surface under it;
  // out then receives that point.
  bool Settle(const Polygon& polygon, const float* p, Surface* surface, float* out) const {
    constexpr float kClear = kEdgeClearance * kEdgeClearance;
    bool exact = false;  // whether surface->clearance is the polygon's, not the triangle's bound of it
    if (surface->clearance <= kClear) {
      // Near a triangle edge: Detour decides which triangle gives the height.
      surface->clearance = PolygonClearance(polygon, p);
      exact = true;
      bool over = false;
      if (surface->clearance <= kClear || dtStatusFailed(query_.closestPointOnPoly(polygon.ref, p, out, &over)) ||
          !over) {
        return false;
      }
      surface->height = out[1];
    }
    const float dy = std::fabs(p[1] - surface->height);
    if (dy > kSurfaceExtents[1]) return false;
    const float beyondClimb = dy - polygon.tile->header->walkableClimb;
    if (beyondClimb > 0 && !NoneNearer(p, beyondClimb, surface->clearance) &&
        (exact || !NoneNearer(p, beyondClimb, PolygonClearance(polygon, p)))) {
      return false;
    }
    out[0] = p[0];
    out[1] = surface->height;
    out[2] = p[2];
    return true;
  }

  // Whether no surface could be nearer to p than beyondClimb (how far p is
  // from the surface under it beyond climb height), with clearance its
  // squared distance to the edges of the polygon under it or a bound of it.
  bool NoneNearer(const float* p, float beyondClimb, float clearance) const {
    const float reach = beyondClimb + 2 * kEdgeClearance;
    return reach * reach < clearance || (bounds_ != nullptr && bounds_->ClearAround(p, reach));
  }

  static float PolygonClearance(const Polygon& polygon, const float* p) {
    return navmesh::PolygonClearance(*polygon.tile, *polygon.poly, p);
  }

  static const dtPolyDetail& DetailOf(const Polygon& polygon) {
    return polygon.tile->detailMeshes[polygon.poly - polygon.tile->polys];
  }

  // Vertex k of a detail triangle: the polygon's own vertices come first.
  // Chosen without a branch, as the walk meets both kinds at random.
  static const float* DetailVertex(const dtMeshTile& tile, const dtPoly& poly, const dtPolyDetail& detail,
                                   unsigned char k) {
    const bool own = k < poly.vertCount;
    const unsigned polyVertex = poly.verts[own ? k : 0];
    const unsigned detailVertex = detail.vertBase + (own ? 0u : static_cast<unsigned>(k - poly.vertCount));
    const float* ownAt = tile.verts + polyVertex * 3;
    const float* detailAt = tile.detailVerts + detailVertex * 3;
    return own ? ownAt : detailAt;
  }

  // Makes detail triangle j of the polygon the walk's current one.
  void StepTo(const Polygon& polygon, int j) {
    const dtMeshTile& tile = *polygon.tile;
    const dtPoly& poly = *polygon.poly;
    const dtPolyDetail& detail = DetailOf(polygon);
    const unsigned char* t = &tile.detailTris[(detail.triBase + static_cast<unsigned>(j)) * 4];
    SetTriangle(&triangle_, j, DetailVertex(tile, poly, detail, t[0]), DetailVertex(tile, poly, detail, t[1]),
                DetailVertex(tile, poly, detail, t[2]));
  }

  // Whether p lies in the triangle (surface then receives Detour's height
  // there and the clearance from the triangle's edges); location says where.
  static bool OnTriangle(const Triangle& t, const float* p, Surface* surface, Location* location) {
    *location = Locate(t, p);
    surface->clearance = location->clearance;
    return location->kind == Location::Inside && HeightAt(t, location->u, location->v, &surface->height);
  }

  // From the current triangle, steps across the edges p lies beyond to the
  // triangle of the polygon p lies in; false when p leaves the polygon.
  bool WalkTo(const Polygon& polygon, const float* p, Surface* surface) {
    const int count = DetailOf(polygon).triCount;
    for (int steps = 0; steps < count; ++steps) {
      Location location;
      if (OnTriangle(triangle_, p, surface, &location)) return true;
      if (location.kind != Location::Beyond) return false;
      const int next = links_.Across(*polygon.tile, *polygon.poly, triangle_.index, location.edge);
      if (next < 0) return false;  // an edge of the polygon
      StepTo(polygon, next);
    }
    return false;
  }

  // Finds the detail triangle of the polygon that p lies in and makes it the
  // walk's current one. Points outside the polygon lie in none of them.
  bool OnDetail(const Polygon& polygon, const float* p, Surface* surface) {
    const dtMeshTile& tile = *polygon.tile;
    const dtPoly& poly = *polygon.poly;
    if (boxes_ != nullptr && !boxes_->Of(tile, poly).Holds2D(p)) return false;
    const dtPolyDetail& detail = DetailOf(polygon);
    for (int j = 0; j < detail.triCount; ++j) {
      const unsigned char* t = &tile.detailTris[(detail.triBase + static_cast<unsigned>(j)) * 4];
      const float* a = DetailVertex(tile, poly, detail, t[0]);
      const float* b = DetailVertex(tile, poly, detail, t[1]);
      const float* c = DetailVertex(tile, poly, detail, t[2]);
      if (!MayContain(a, b, c, p)) continue;
      SetTriangle(&triangle_, j, a, b, c);
      Location location;
      if (OnTriangle(triangle_, p, surface, &location)) return true;
    }
    return false;
  }

  static constexpr int kWindow = 64;
  static_assert(kWindow > kLookAhead, "the window holds every polygon the walk looks at");

  const dtNavMeshQuery& query_;
  const dtNavMesh& mesh_;
  const dtQueryFilter& filter_;
  const HeightBounds* bounds_;  // may be null
  const PolyBoxes* boxes_;      // may be null
  const DetailLinks& links_;
  const dtPolyRef* corridor_;
  const int size_;
  const Placement placement_;
  int at_ = 0;         // corridor index of the polygon the walk is on
  float climb_ = 0;    // its tile's climb height
  Triangle triangle_;  // detail triangle of that polygon last used; none at first
  Polygon window_[kWindow];
  int resolved_ = 0;  // corridor polygons looked up so far
};

}  // namespace

dtStatus SmoothPath(const dtNavMeshQuery& query, const dtQueryFilter& filter, const SurfaceAids& aids,
                    const float* start, const float* end, const dtPolyRef* corridor, int corridorSize, float stepSize,
                    float slop, std::vector<float>* points, Placement placement) {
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

  // The legs kept and their pieces first, so the points are stored in one go.
  struct Leg {
    int corner;
    int pieces;
  };
  std::array<Leg, kMaxCorners> legs;
  int legCount = 0;
  int total = 1;
  const float* previous = corners.data();
  for (int i = 1; i < cornerCount; ++i) {
    const float* corner = corners.data() + i * 3;
    const float length = Distance2D(previous, corner);
    if (i < cornerCount - 1 && length <= slop) continue;
    // Compared as a float first: a tiny step over a long leg overflows an int.
    const float wanted = std::ceil(length / stepSize);
    if (!(wanted <= static_cast<float>(kMaxSmoothPoints - total))) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    const int pieces = std::max(1, static_cast<int>(wanted));
    legs[legCount++] = {i, pieces};
    total += pieces;
    previous = corner;
  }

  points->resize(3 * static_cast<std::size_t>(total));
  float* out = points->data();
  dtVcopy(out, corners.data());
  out += 3;
  SurfacePlacer placer(query, filter, aids, corridor, corridorSize, placement);
  previous = corners.data();
  for (int l = 0; l < legCount; ++l) {
    const float* corner = corners.data() + legs[l].corner * 3;
    const int pieces = legs[l].pieces;
    for (int k = 1; k < pieces; ++k, out += 3) {
      const float t = static_cast<float>(k) / static_cast<float>(pieces);
      float p[3];
      for (int axis = 0; axis < 3; ++axis) p[axis] = previous[axis] + (corner[axis] - previous[axis]) * t;
      if (placement != Placement::CorridorWalk || !placer.PlaceInTriangle(p, out)) placer.Place(p, out);
    }
    dtVcopy(out, corner);
    out += 3;
    previous = corner;
  }
  return DT_SUCCESS | (status & DT_STATUS_DETAIL_MASK);
}

}  // namespace navmesh
