#include "navmesh/nav_map.h"

#include <DetourAlloc.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "navmesh/path_smoother.h"

namespace navmesh {
namespace {

static_assert(sizeof(dtPolyRef) == sizeof(std::int32_t), "paths are handed out as 32-bit references");

// Detour lays a tile out as its header followed by sections whose lengths the
// header gives; it does not check them against the data size itself.
// Null when the tile is sound, else the reason.
const char* TileProblem(std::span<const std::uint8_t> tile) {
  if (tile.size() < sizeof(dtMeshHeader)) return "tile shorter than its header";
  dtMeshHeader header;
  std::memcpy(&header, tile.data(), sizeof(header));
  if (header.magic != DT_NAVMESH_MAGIC) return "tile has wrong magic";
  if (header.version != DT_NAVMESH_VERSION) return "tile has wrong version";
  const int counts[] = {header.vertCount, header.polyCount, header.maxLinkCount, header.detailMeshCount,
                        header.detailVertCount, header.detailTriCount, header.bvNodeCount, header.offMeshConCount};
  for (int count : counts) {
    if (count < 0) return "tile has a negative count";
  }
  const auto section = [](std::size_t unit, int count) {
    return (unit * static_cast<std::size_t>(count) + 3) & ~std::size_t{3};
  };
  const std::size_t needed =
      section(sizeof(dtMeshHeader), 1) + section(sizeof(float) * 3, header.vertCount) +
      section(sizeof(dtPoly), header.polyCount) + section(sizeof(dtLink), header.maxLinkCount) +
      section(sizeof(dtPolyDetail), header.detailMeshCount) + section(sizeof(float) * 3, header.detailVertCount) +
      section(4, header.detailTriCount) + section(sizeof(dtBVNode), header.bvNodeCount) +
      section(sizeof(dtOffMeshConnection), header.offMeshConCount);
  return needed <= tile.size() ? nullptr : "tile sections overrun its data";
}

bool Finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

}  // namespace

std::unique_ptr<NavMap> NavMap::Create(const MapView& view, std::string* error) {
  std::unique_ptr<NavMap> map(new NavMap());
  map->info_ = view.info;
  map->size_[0] = view.info.width;
  map->size_[1] = view.info.height;
  map->mesh_.reset(dtAllocNavMesh());
  map->query_.reset(dtAllocNavMeshQuery());
  if (!map->mesh_ || !map->query_) {
    *error = "out of memory";
    return nullptr;
  }
  dtNavMeshParams params{};
  std::memcpy(params.orig, view.info.origin, sizeof(params.orig));
  params.tileWidth = view.info.tileWidth;
  params.tileHeight = view.info.tileHeight;
  params.maxTiles = view.info.maxTiles;
  params.maxPolys = view.info.maxPolys;
  dtStatus status = map->mesh_->init(&params);
  if (dtStatusFailed(status)) {
    *error = "mesh parameters rejected";
    return nullptr;
  }
  for (const auto& tile : view.tiles) {
    if (const char* problem = TileProblem(tile)) {
      *error = problem;
      return nullptr;
    }
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    if (data == nullptr) {
      *error = "out of memory";
      return nullptr;
    }
    std::memcpy(data, tile.data(), tile.size());
    status = map->mesh_->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr);
    if (dtStatusFailed(status)) {
      dtFree(data);
      *error = "tile rejected";
      return nullptr;
    }
  }
  if (dtStatusFailed(map->query_->init(map->mesh_.get(), kMaxSearchNodes))) {
    *error = "query set-up failed";
    return nullptr;
  }
  map->path_.resize(kMaxPathPolys);
  // Never null, so "no smoothed path yet" reads as an empty one.
  map->smooth_.reserve(3 * 256);
  return map;
}

const std::int32_t* NavMap::Path() const {
  // Signed and unsigned variants of one type may alias.
  return reinterpret_cast<const std::int32_t*>(path_.data());
}

dtStatus NavMap::FindPath(const float* start, const float* end) {
  pathSize_ = 0;
  smooth_.clear();
  if (!Finite3(start) || !Finite3(end)) return DT_FAILURE | DT_INVALID_PARAM;
  dtPolyRef startRef = 0;
  dtPolyRef endRef = 0;
  dtStatus status = query_->findNearestPoly(start, kPlaceExtents, &filter_, &startRef, pathStart_);
  if (dtStatusFailed(status)) return status;
  status = query_->findNearestPoly(end, kPlaceExtents, &filter_, &endRef, pathEnd_);
  if (dtStatusFailed(status)) return status;
  if (startRef == 0 || endRef == 0) return DT_FAILURE | DT_INVALID_PARAM;
  int count = 0;
  status = query_->findPath(startRef, endRef, pathStart_, pathEnd_, &filter_, path_.data(), &count,
                            kMaxPathPolys);
  pathSize_ = dtStatusFailed(status) ? 0 : count;
  return status;
}

dtStatus NavMap::Smooth(float stepSize, float slop) {
  const dtStatus status = SmoothPath(*query_, filter_, pathStart_, pathEnd_, path_.data(), PathSize(),
                                     stepSize, slop, &smooth_);
  if (dtStatusFailed(status)) smooth_.clear();
  return status;
}

dtStatus NavMap::Raycast(const float* start, const float* end) {
  hasHit_ = false;
  if (!Finite3(start) || !Finite3(end)) return DT_FAILURE | DT_INVALID_PARAM;
  dtPolyRef startRef = 0;
  float from[3];
  dtStatus status = query_->findNearestPoly(start, kPlaceExtents, &filter_, &startRef, from);
  if (dtStatusFailed(status)) return status;
  if (startRef == 0) return DT_FAILURE | DT_INVALID_PARAM;
  constexpr int kMaxVisited = 256;
  dtPolyRef visited[kMaxVisited];
  int visitedCount = 0;
  float t = 0;
  float normal[3];
  status = query_->raycast(startRef, from, end, &filter_, &t, normal, visited, &visitedCount, kMaxVisited);
  if (dtStatusFailed(status)) return status;
  if (t == FLT_MAX) t = 1;
  for (int axis = 0; axis < 3; ++axis) hit_[axis] = from[axis] + (end[axis] - from[axis]) * t;
  float height = 0;
  if (visitedCount > 0 && dtStatusSucceed(query_->getPolyHeight(visited[visitedCount - 1], hit_, &height))) {
    hit_[1] = height;
  }
  hasHit_ = true;
  return status;
}

const float* NavMap::FixPosition(const float* pos) {
  if (!Finite3(pos)) return nullptr;
  dtPolyRef ref = 0;
  if (dtStatusFailed(query_->findNearestPoly(pos, kPlaceExtents, &filter_, &ref, fixed_)) || ref == 0) {
    return nullptr;
  }
  return fixed_;
}

}  // namespace navmesh
