#include "navmesh/nav_map.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "navmesh/bounded_raycast.h"
#include "navmesh/nearest_poly.h"
#include "navmesh/path_smoother.h"
#include "navmesh/surface_point.h"
#include "navmesh/tile_check.h"

namespace navmesh {
namespace {

static_assert(sizeof(dtPolyRef) == sizeof(std::int32_t), "paths are handed out as 32-bit references");

// Detour's destructor walks the tile array by the requested count even when
// init failed to allocate it (and frees whatever an unfilled array holds), so
// a mesh whose init failed for memory is released by hand: the tile array if
// it was allocated (the position table is what failed then), then the object.
void FreeUnbuiltMesh(dtNavMesh* mesh) {
  const dtMeshTile* tiles = static_cast<const dtNavMesh*>(mesh)->getTile(0);
  dtFree(const_cast<dtMeshTile*>(tiles));
  dtFree(mesh);
}

}  // namespace

dtNavMeshParams MeshParams(const MapInfo& info) {
  dtNavMeshParams params{};
  std::memcpy(params.orig, info.origin, sizeof(params.orig));
  params.tileWidth = info.tileWidth;
  params.tileHeight = info.tileHeight;
  params.maxTiles = info.maxTiles;
  params.maxPolys = info.maxPolys;
  return params;
}

std::unique_ptr<NavMap> NavMap::Load(std::span<const std::uint8_t> bytes, std::string* error) {
  MapView view;
  if (const MapFileError problem = ParseMapFile(bytes, &view); problem != MapFileError::None) {
    *error = MapFileErrorText(problem);
    return nullptr;
  }
  return Create(view, error);
}

std::unique_ptr<NavMap> NavMap::Create(const MapView& view, std::string* error) {
  const TileLimits limits{view.info.maxPolys};
  std::unique_ptr<NavMap> map(new NavMap());
  for (const auto& tile : view.tiles) {
    if (const char* problem = TileProblem(tile, limits)) {
      *error = problem;
      return nullptr;
    }
    map->polyCount_ += TilePolyCount(tile);
  }
  map->info_ = view.info;
  map->size_[0] = view.info.width;
  map->size_[1] = view.info.height;
  map->query_.reset(dtAllocNavMeshQuery());
  dtNavMesh* mesh = dtAllocNavMesh();
  if (!map->query_ || mesh == nullptr) {
    dtFreeNavMesh(mesh);
    *error = "out of memory";
    return nullptr;
  }
  const dtNavMeshParams params = MeshParams(view.info);
  dtStatus status = mesh->init(&params);
  if (dtStatusFailed(status)) {
    if (dtStatusDetail(status, DT_OUT_OF_MEMORY)) {
      FreeUnbuiltMesh(mesh);
    } else {
      dtFreeNavMesh(mesh);
    }
    *error = dtStatusDetail(status, DT_OUT_OF_MEMORY) ? "out of memory" : "mesh parameters rejected";
    return nullptr;
  }
  map->mesh_.reset(mesh);
  for (const auto& tile : view.tiles) {
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    if (data == nullptr) {
      *error = "out of memory";
      return nullptr;
    }
    std::memcpy(data, tile.data(), tile.size());
    status = map->mesh_->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr);
    if (dtStatusFailed(status)) {
      dtFree(data);
      *error = dtStatusDetail(status, DT_ALREADY_OCCUPIED) ? "two tiles at one position" : "tile rejected";
      return nullptr;
    }
  }
  if (dtStatusFailed(map->query_->init(map->mesh_.get(), kMaxSearchNodes))) {
    *error = "query set-up failed";
    return nullptr;
  }
  map->links_ = std::make_unique<DetailLinks>(*map->mesh_);
  map->bounds_ = std::make_unique<HeightBounds>(*map->mesh_);
  map->boxes_ = std::make_unique<PolyBoxes>(*map->mesh_);
  map->path_.resize(kMaxPathPolys);
  // Never null, so "no smoothed path yet" reads as an empty one.
  map->smooth_.reserve(3 * 256);
  return map;
}

const std::int32_t* NavMap::Path() const {
  // Signed and unsigned variants of one type may alias.
  return reinterpret_cast<const std::int32_t*>(path_.data());
}

dtStatus NavMap::Snap(const float* p, Placement placement, dtPolyRef* ref, float* out) const {
  if (placement == Placement::CorridorWalk) {
    for (const Placed& placed : placed_) {
      if (std::equal(p, p + 3, placed.point) && SearchKeeps(*mesh_, placed.ref, p)) {
        *ref = placed.ref;
        dtVcopy(out, p);
        return DT_SUCCESS;
      }
    }
  }
  return query_->findNearestPoly(p, kPlaceExtents, &filter_, ref, out);
}

dtStatus NavMap::FindPath(const float* start, const float* end, Placement placement) {
  pathSize_ = 0;
  smooth_.clear();
  if (!InWorld3(start) || !InWorld3(end)) return DT_FAILURE | DT_INVALID_PARAM;
  dtPolyRef startRef = 0;
  dtPolyRef endRef = 0;
  dtStatus status = Snap(start, placement, &startRef, pathStart_);
  if (dtStatusFailed(status)) return status;
  status = Snap(end, placement, &endRef, pathEnd_);
  if (dtStatusFailed(status)) return status;
  if (startRef == 0 || endRef == 0) return DT_FAILURE | DT_INVALID_PARAM;
  // Detour's search in slices, so it stops after a bounded number of steps;
  // one that has not reached the end by then gives the best partial path.
  status = query_->initSlicedFindPath(startRef, endRef, pathStart_, pathEnd_, &filter_);
  int steps = 0;
  if (dtStatusInProgress(status)) status = query_->updateSlicedFindPath(kMaxSearchSteps, &steps);
  if (dtStatusFailed(status)) return status;
  int count = 0;
  status = query_->finalizeSlicedFindPath(path_.data(), &count, kMaxPathPolys);
  pathSize_ = dtStatusFailed(status) ? 0 : count;
  return status;
}

dtStatus NavMap::Smooth(float stepSize, float slop, Placement placement) {
  const dtStatus status =
      SmoothPath(*query_, filter_, SurfaceAids{links_.get(), bounds_.get(), boxes_.get()}, pathStart_, pathEnd_,
                 path_.data(), PathSize(), stepSize, slop, &smooth_, placement);
  if (dtStatusFailed(status)) smooth_.clear();
  return status;
}

dtStatus NavMap::Raycast(const float* start, const float* end) {
  hasHit_ = false;
  if (!InWorld3(start) || !InWorld3(end)) return DT_FAILURE | DT_INVALID_PARAM;
  dtPolyRef startRef = 0;
  float from[3];
  dtStatus status = query_->findNearestPoly(start, kPlaceExtents, &filter_, &startRef, from);
  if (dtStatusFailed(status)) return status;
  if (startRef == 0) return DT_FAILURE | DT_INVALID_PARAM;
  constexpr int kMaxVisited = 256;
  dtPolyRef visited[kMaxVisited];
  RaycastResult ray;
  // A sound ray enters each polygon at most once.
  status = BoundedRaycast(*mesh_, filter_, startRef, from, end, polyCount_ + 1, visited, kMaxVisited, &ray);
  if (dtStatusFailed(status)) return status;
  const int visitedCount = ray.pathCount;
  const float t = ray.t == FLT_MAX ? 1 : ray.t;
  for (int axis = 0; axis < 3; ++axis) hit_[axis] = from[axis] + (end[axis] - from[axis]) * t;
  float height = 0;
  if (visitedCount > 0 && dtStatusSucceed(query_->getPolyHeight(visited[visitedCount - 1], hit_, &height))) {
    hit_[1] = height;
  }
  hasHit_ = true;
  return status;
}

const float* NavMap::FixPosition(const float* pos) {
  if (!InWorld3(pos)) return nullptr;
  dtPolyRef ref = 0;
  bool over = false;
  if (dtStatusFailed(FindNearestPoly(*query_, *boxes_, pos, kPlaceExtents, filter_, 0, &ref, fixed_, &over)) ||
      ref == 0) {
    return nullptr;
  }
  // Over the polygon, the point keeps its x and z, so a caller that takes
  // only the height passes this very point to FindPath.
  if (over) {
    placed_[nextPlaced_] = {ref, {fixed_[0], fixed_[1], fixed_[2]}};
    nextPlaced_ = 1 - nextPlaced_;
  }
  return fixed_;
}

}  // namespace navmesh
