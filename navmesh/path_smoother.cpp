#include "navmesh/path_smoother.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace navmesh {
namespace {

constexpr int kMaxCorners = 512;
// How far above or below a point on a leg the surface is looked for.
constexpr float kSurfaceExtents[3] = {0.25f, 2.0f, 0.25f};

float Distance2D(const float* a, const float* b) {
  const float dx = b[0] - a[0];
  const float dz = b[2] - a[2];
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

dtStatus SmoothPath(const dtNavMeshQuery& query, const dtQueryFilter& filter, const float* start,
                    const float* end, const dtPolyRef* corridor, int corridorSize, float stepSize,
                    float slop, std::vector<float>* points) {
  points->clear();
  if (corridorSize <= 0 || !(stepSize > 0) || !std::isfinite(stepSize) || !(slop >= 0) ||
      !std::isfinite(slop)) {
    return DT_FAILURE | DT_INVALID_PARAM;
  }
  std::array<float, kMaxCorners * 3> corners;
  std::array<unsigned char, kMaxCorners> flags;
  std::array<dtPolyRef, kMaxCorners> refs;
  int cornerCount = 0;
  const dtStatus status = query.findStraightPath(start, end, corridor, corridorSize, corners.data(),
                                                 flags.data(), refs.data(), &cornerCount, kMaxCorners);
  if (dtStatusFailed(status) || cornerCount == 0) return DT_FAILURE | DT_INVALID_PARAM;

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
      dtPolyRef ref = 0;
      float onSurface[3];
      if (dtStatusSucceed(query.findNearestPoly(p, kSurfaceExtents, &filter, &ref, onSurface)) && ref != 0) {
        points->insert(points->end(), onSurface, onSurface + 3);
      } else {
        points->insert(points->end(), p, p + 3);
      }
    }
    points->insert(points->end(), corner, corner + 3);
    previous = corner;
  }
  return DT_SUCCESS | (status & DT_STATUS_DETAIL_MASK);
}

}  // namespace navmesh
