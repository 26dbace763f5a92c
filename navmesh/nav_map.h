// One loaded map of the navigation library: its Detour mesh and query, and
// the result buffers the exports hand out (last path, smoothed path, placed
// point, hit point, origin, size). A buffer stays valid until the next call
// on the same map.
//
// Points from callers must be finite and within kMaxCoordinate of 0; others
// are refused as invalid. Path searches and ray casts are bounded in steps.
//
// Thread-safety: none; the exports serialise all calls.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "navmesh/height_bounds.h"
#include "navmesh/map_file.h"
#include "navmesh/path_smoother.h"

namespace navmesh {

// Detour's mesh parameters for a map file's header.
dtNavMeshParams MeshParams(const MapInfo& info);

class NavMap {
 public:
  // Builds a map from the bytes of a map file, or from a parsed one. Every
  // tile is checked before Detour sees it. Null with a reason in error when
  // the file or a tile is refused.
  static std::unique_ptr<NavMap> Load(std::span<const std::uint8_t> bytes, std::string* error);
  static std::unique_ptr<NavMap> Create(const MapView& view, std::string* error);

  // Snaps start and end onto the mesh and searches the corridor between them.
  // A failure leaves an empty path. A point FixPosition has just placed is
  // not searched for again; Placement::NearestSearch searches for it anyway,
  // as a reference.
  dtStatus FindPath(const float* start, const float* end, Placement placement = Placement::CorridorWalk);
  dtStatus Smooth(float stepSize, float slop, Placement placement = Placement::CorridorWalk);
  // Casts along the surface from start (placed on the mesh) towards end; the
  // hit point is where the ray leaves the mesh, or end when it does not.
  dtStatus Raycast(const float* start, const float* end);
  // The point on the mesh nearest to pos, or null when none is close.
  const float* FixPosition(const float* pos);

  int PathSize() const { return pathSize_; }
  const std::int32_t* Path() const;
  int SmoothSize() const { return static_cast<int>(smooth_.size() / 3); }
  const float* SmoothPoints() const { return smooth_.data(); }
  const float* HitPosition() const { return hasHit_ ? hit_ : nullptr; }
  const float* Origin() const { return info_.origin; }
  const float* Size() const { return size_; }

 private:
  struct MeshDeleter {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
  };
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
  };

  // A point FixPosition placed on a polygon's surface.
  struct Placed {
    dtPolyRef ref = 0;
    float point[3] = {0, 0, 0};
  };

  NavMap() = default;
  // Snaps p onto the mesh as the search from p would: ref and out.
  dtStatus Snap(const float* p, Placement placement, dtPolyRef* ref, float* out) const;

  std::unique_ptr<dtNavMesh, MeshDeleter> mesh_;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
  dtQueryFilter filter_;
  MapInfo info_;
  int polyCount_ = 0;  // over all tiles
  float size_[2] = {0, 0};
  std::unique_ptr<DetailLinks> links_;
  std::unique_ptr<HeightBounds> bounds_;
  std::unique_ptr<PolyBoxes> boxes_;
  std::vector<dtPolyRef> path_;  // kMaxPathPolys long; the first pathSize_ are the path
  int pathSize_ = 0;
  float pathStart_[3] = {0, 0, 0};
  float pathEnd_[3] = {0, 0, 0};
  std::vector<float> smooth_;
  float fixed_[3] = {0, 0, 0};
  // The last two, as callers fix a path's start and end before searching it.
  Placed placed_[2];
  int nextPlaced_ = 0;
  float hit_[3] = {0, 0, 0};
  bool hasHit_ = false;
};

// How far around a point the mesh is searched when placing it: 2 m across,
// 4 m up and down, so a point held above the floor by a character still lands.
inline constexpr float kPlaceExtents[3] = {2.0f, 4.0f, 2.0f};
inline constexpr int kMaxPathPolys = 2048;
inline constexpr int kMaxSearchNodes = 4096;
// Steps of one path search; a sound search opens each node about once.
inline constexpr int kMaxSearchSteps = 8 * kMaxSearchNodes;

}  // namespace navmesh
