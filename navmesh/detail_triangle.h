// A detail triangle of a navigation polygon, prepared for locating the
// points of a path in it one after another, with the barycentric test of
// dtClosestHeightPointTriangle. Inline: the smoother calls these per point.
#pragma once

#include <algorithm>
#include <cmath>

#include "navmesh/surface_point.h"

namespace navmesh {

inline float LengthSqr2D(const float* a, const float* b) {
  const float dx = b[0] - a[0];
  const float dz = b[2] - a[2];
  return dx * dx + dz * dz;
}

// A detail triangle of a polygon: its index in the polygon's detail mesh, its
// vertices' positions, and what locating a point in it
// needs, worked out once for the points that follow.
struct Triangle {
  int index = -1;
  const float* vertex[3] = {nullptr, nullptr, nullptr};
  float ca[2] = {0, 0};  // c - a and b - a in x, z
  float ba[2] = {0, 0};
  float sign = 1;                // makes the area scale positive
  float area = 0;                // twice the triangle's area; 0 for a degenerate one
  float edgeSqr[3] = {0, 0, 0};  // squared length of a-b, a-c, b-c
  float cy = 0;                  // c - a and b - a in y
  float by = 0;
  // The squared area scales at kEdgeClearance (and a little more) from each
  // edge; squared, so preparing a triangle takes no square roots.
  float clearAreaSqr[3] = {0, 0, 0};
};

// Fills t in place: the walk prepares a triangle at every step, and a copy of
// one costs as much as preparing it.
inline void SetTriangle(Triangle* t, int index, const float* a, const float* b, const float* c) {
  t->index = index;
  t->vertex[0] = a;
  t->vertex[1] = b;
  t->vertex[2] = c;
  t->ca[0] = c[0] - a[0];
  t->ca[1] = c[2] - a[2];
  t->ba[0] = b[0] - a[0];
  t->ba[1] = b[2] - a[2];
  t->cy = c[1] - a[1];
  t->by = b[1] - a[1];
  // As dtClosestHeightPointTriangle scales its barycentric coordinates.
  const float denom = t->ca[0] * t->ba[1] - t->ca[1] * t->ba[0];
  if (std::fabs(denom) < 1e-6f) {
    t->sign = 1;
    t->area = 0;
    return;
  }
  t->sign = denom < 0 ? -1.0f : 1.0f;
  t->area = std::fabs(denom);
  t->edgeSqr[0] = LengthSqr2D(a, b);
  t->edgeSqr[1] = LengthSqr2D(a, c);
  t->edgeSqr[2] = LengthSqr2D(b, c);
  constexpr float kClearSqr = (1.01f * kEdgeClearance) * (1.01f * kEdgeClearance);
  for (int e = 0; e < 3; ++e) t->clearAreaSqr[e] = kClearSqr * t->edgeSqr[e];
}

// Detour's height at p (dtClosestHeightPointTriangle) from the scaled
// barycentric coordinates u, v of p, the same operations in the same order,
// so the height is bit for bit the one the nearest-polygon search takes
// (given the same floating-point contraction as Detour's build).
// False where Detour's test puts p outside the triangle.
inline bool HeightAt(const Triangle& t, float u, float v, float* height) {
  if (!((u >= 0) & (v >= 0) & (u + v <= t.area)) || t.area == 0) return false;
  *height = t.vertex[0][1] + (t.cy * u + t.by * v) / t.area;
  return true;
}

// Where p lies against a triangle: inside (clearance the squared distance to
// the nearest edge), beyond an edge (the one it is furthest beyond: 0 for a-b,
// 1 for a-c, 2 for b-c), or nowhere for a degenerate triangle.
struct Location {
  enum Kind { Inside, Beyond, Degenerate } kind = Degenerate;
  float clearance = 0;
  int edge = 0;
  float u = 0;  // p's scaled barycentric coordinates, for HeightAt
  float v = 0;
};

inline Location Locate(const Triangle& t, const float* p) {
  if (t.area == 0) return {};
  const float* a = t.vertex[0];
  const float dx = p[0] - a[0];
  const float dz = p[2] - a[2];
  // Twice the areas p makes with edges a-b, a-c and b-c.
  const float u = t.sign * (t.ba[1] * dx - t.ba[0] * dz);
  const float v = t.sign * (t.ca[0] * dz - t.ca[1] * dx);
  const float w = t.area - u - v;
  if (u < 0 || v < 0 || w < 0) {
    const int edge = u <= v && u <= w ? 0 : (v <= w ? 1 : 2);
    return {Location::Beyond, 0, edge, u, v};
  }
  // Twice the area over an edge's length is the height above that edge.
  const float clearance = std::min(u * u / t.edgeSqr[0], std::min(v * v / t.edgeSqr[1], w * w / t.edgeSqr[2]));
  return {Location::Inside, clearance, 0, u, v};
}

// A quick test before a triangle is prepared: false when p is clearly
// outside the triangle a, b, c (which may wind either way).
inline bool MayContain(const float* a, const float* b, const float* c, const float* p) {
  const auto side = [&](const float* from, const float* to) {
    return (to[0] - from[0]) * (p[2] - from[2]) - (to[2] - from[2]) * (p[0] - from[0]);
  };
  const float ab = side(a, b);
  const float bc = side(b, c);
  const float ca = side(c, a);
  return ((ab >= 0) & (bc >= 0) & (ca >= 0)) | ((ab <= 0) & (bc <= 0) & (ca <= 0));
}

}  // namespace navmesh
