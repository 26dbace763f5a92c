// The library's placing of points on the mesh (the path's ends reused from
// FixPosition, the smoother's corridor walk) against a nearest-polygon search
// at every point: on hilly ground with pillars and tile borders, the same
// points, bit for bit, for several step sizes and slops.
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bridge/recast_terrain.h"
#include "navmesh/height_bounds.h"
#include "navmesh/nav_map.h"
#include "navmesh/nearest_poly.h"
#include "navmesh_build/navmesh_builder.h"

namespace {

// Two tiles by two; hills steep enough that points on a straight leg pass
// well above and below the surface; a pillar every 8 m.
constexpr RecastNavMap::Terrain kTerrain{40, 0.8f, 3, 2.5f, 8, 1, -2};

std::unique_ptr<navmesh::NavMap> BuildMap() {
  navmesh_build::NavMapData data;
  std::string error;
  if (!navmesh_build::BuildNavMap(kTerrain.Mesh(), {}, &data, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  navmesh::MapView view;
  view.info = data.info;
  for (const auto& tile : data.tiles) view.tiles.emplace_back(tile);
  auto map = navmesh::NavMap::Create(view, &error);
  EXPECT_TRUE(map) << error;
  return map;
}

// As the bridge calls the library: both ends' heights fixed first.
std::vector<float> Smoothed(navmesh::NavMap& map, const float* from, const float* to, float step, float slop,
                            navmesh::Placement placement) {
  float start[3] = {from[0], from[1], from[2]};
  float end[3] = {to[0], to[1], to[2]};
  if (const float* fixed = map.FixPosition(start)) start[1] = fixed[1];
  if (const float* fixed = map.FixPosition(end)) end[1] = fixed[1];
  if (dtStatusFailed(map.FindPath(start, end, placement)) || dtStatusFailed(map.Smooth(step, slop, placement))) {
    return {};
  }
  return std::vector<float>(map.SmoothPoints(), map.SmoothPoints() + 3 * map.SmoothSize());
}

TEST(RecastSmoothingTest, CorridorWalkPlacesPointsAsTheNearestPolygonSearch) {
  const auto map = BuildMap();
  ASSERT_TRUE(map);
  struct Setting {
    float step;
    float slop;
  };
  for (const Setting setting : {Setting{0.5f, 0.1f}, Setting{0.27f, 0}, Setting{1.3f, 0.35f}}) {
    SCOPED_TRACE(testing::Message() << "step " << setting.step << " slop " << setting.slop);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.5f, kTerrain.extent - 0.5f);
    int paths = 0;
    for (int query = 0; query < 150; ++query) {
      const float fx = coordinate(random), fz = coordinate(random);
      const float tx = coordinate(random), tz = coordinate(random);
      const float from[3] = {fx, kTerrain.Ground(fx, fz) + 0.5f, fz};
      const float to[3] = {tx, kTerrain.Ground(tx, tz) + 0.5f, tz};
      const std::vector<float> walked =
          Smoothed(*map, from, to, setting.step, setting.slop, navmesh::Placement::CorridorWalk);
      const std::vector<float> searched =
          Smoothed(*map, from, to, setting.step, setting.slop, navmesh::Placement::NearestSearch);
      ASSERT_EQ(walked.size(), searched.size()) << "query " << query;
      EXPECT_EQ(std::memcmp(walked.data(), searched.data(), walked.size() * sizeof(float)), 0) << "query " << query;
      if (!walked.empty()) ++paths;
    }
    EXPECT_GT(paths, 100) << "most points lie on the floor, off the pillars";
  }
}

// The terrain's Detour mesh, for tests of the pieces the map is built from.
struct RawMesh {
  navmesh_build::NavMapData data;  // owns the tiles' bytes
  std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh{dtAllocNavMesh(), dtFreeNavMesh};

  bool Build() {
    std::string error;
    if (!navmesh_build::BuildNavMap(kTerrain.Mesh(), {}, &data, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    const dtNavMeshParams params = navmesh::MeshParams(data.info);
    if (!dtStatusSucceed(mesh->init(&params))) return false;
    for (auto& tile : data.tiles) {
      if (!dtStatusSucceed(mesh->addTile(tile.data(), static_cast<int>(tile.size()), 0, 0, nullptr))) return false;
    }
    return true;
  }
};

}  // namespace

// The pruned nearest-polygon search answers as Detour's, bit for bit: for
// points at random heights anywhere and points on polygon edges (where
// neighbours tie), in boxes from small to the placing one, with no probe, a
// probe near the point and a probe far from it.
TEST(RecastSmoothingTest, PrunedNearestSearchAnswersAsDetour) {
  RawMesh raw;
  ASSERT_TRUE(raw.Build());
  const dtNavMesh& mesh = *raw.mesh;
  const std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query(dtAllocNavMeshQuery(), dtFreeNavMeshQuery);
  ASSERT_TRUE(dtStatusSucceed(query->init(&mesh, 256)));
  const navmesh::PolyBoxes boxes(mesh);
  const dtQueryFilter filter;
  std::vector<const dtMeshTile*> tiles;
  for (int t = 0; t < mesh.getMaxTiles(); ++t) {
    if (mesh.getTile(t) != nullptr && mesh.getTile(t)->header != nullptr) tiles.push_back(mesh.getTile(t));
  }
  ASSERT_FALSE(tiles.empty());

  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(0, 1);
  std::uniform_real_distribution<float> coordinate(0, kTerrain.extent);
  std::uniform_real_distribution<float> lift(-1.5f, 4);
  const auto edgePoint = [&](float* p, dtPolyRef* ref) {
    const dtMeshTile* tile = tiles[static_cast<std::size_t>(unit(random) * tiles.size()) % tiles.size()];
    const int index = static_cast<int>(unit(random) * tile->header->polyCount) % tile->header->polyCount;
    const dtPoly& poly = tile->polys[index];
    const int edge = static_cast<int>(unit(random) * poly.vertCount) % poly.vertCount;
    const float* a = &tile->verts[poly.verts[edge] * 3];
    const float* b = &tile->verts[poly.verts[(edge + 1) % poly.vertCount] * 3];
    const float t = unit(random);
    for (int axis = 0; axis < 3; ++axis) p[axis] = a[axis] + (b[axis] - a[axis]) * t;
    p[1] += 0.6f * unit(random) - 0.3f;
    *ref = mesh.getPolyRefBase(tile) | static_cast<dtPolyRef>(index);
  };
  constexpr float kExtents[][3] = {{0.05f, 0.5f, 0.05f}, {0.25f, 2, 0.25f}, {2, 4, 2}};
  int found = 0;
  for (int i = 0; i < 1500; ++i) {
    float p[3];
    dtPolyRef near = 0;
    if (i % 2 == 0) {
      edgePoint(p, &near);
    } else {
      p[0] = coordinate(random);
      p[2] = coordinate(random);
      p[1] = kTerrain.Ground(p[0], p[2]) + lift(random);
    }
    float far[3];
    dtPolyRef farRef = 0;
    edgePoint(far, &farRef);
    for (const auto& extents : kExtents) {
      dtPolyRef expected = 0;
      float expectedPoint[3] = {0, 0, 0};
      bool expectedOver = false;
      ASSERT_TRUE(
          dtStatusSucceed(query->findNearestPoly(p, extents, &filter, &expected, expectedPoint, &expectedOver)));
      if (expected != 0) ++found;
      for (const dtPolyRef probe : {dtPolyRef{0}, near, expected, farRef}) {
        SCOPED_TRACE(testing::Message() << "point " << i << " extents " << extents[0] << " probe " << probe);
        dtPolyRef ref = 0;
        float point[3] = {0, 0, 0};
        bool over = false;
        ASSERT_TRUE(
            dtStatusSucceed(navmesh::FindNearestPoly(*query, boxes, p, extents, filter, probe, &ref, point, &over)));
        ASSERT_EQ(ref, expected);
        if (ref == 0) continue;
        EXPECT_EQ(std::memcmp(point, expectedPoint, sizeof(point)), 0);
        EXPECT_EQ(over, expectedOver);
      }
    }
  }
  EXPECT_GT(found, 2000) << "most points have a polygon near";
}

// The height bounds never claim a clear neighbourhood that holds surface: for
// points at random heights over the hills and pillar tops, every detail
// triangle reaching into the square of a claimed clear reach lies wholly
// above or below it.
TEST(RecastSmoothingTest, HeightBoundsClaimNoSurfaceNearAPoint) {
  RawMesh raw;
  ASSERT_TRUE(raw.Build());
  const dtNavMesh* mesh = raw.mesh.get();
  const navmesh::HeightBounds bounds(*mesh);

  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(0, kTerrain.extent);
  std::uniform_real_distribution<float> height(-1.5f, 4);
  std::uniform_real_distribution<float> reachOf(0.01f, 0.6f);
  int claimed = 0;
  for (int query = 0; query < 400; ++query) {
    const float p[3] = {coordinate(random), height(random), coordinate(random)};
    const float reach = reachOf(random);
    if (!bounds.ClearAround(p, reach)) continue;
    ++claimed;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
      const dtMeshTile* tile = static_cast<const dtNavMesh&>(*mesh).getTile(t);
      if (tile == nullptr || tile->header == nullptr) continue;
      for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& poly = tile->polys[i];
        const dtPolyDetail& detail = tile->detailMeshes[i];
        for (int j = 0; j < detail.triCount; ++j) {
          const unsigned char* tri = &tile->detailTris[(detail.triBase + j) * 4];
          float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
          float high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
          for (int k = 0; k < 3; ++k) {
            const float* v = tri[k] < poly.vertCount
                                 ? &tile->verts[poly.verts[tri[k]] * 3]
                                 : &tile->detailVerts[(detail.vertBase + tri[k] - poly.vertCount) * 3];
            for (int axis = 0; axis < 3; ++axis) {
              low[axis] = std::min(low[axis], v[axis]);
              high[axis] = std::max(high[axis], v[axis]);
            }
          }
          const bool reachesIn =
              low[0] <= p[0] + reach && high[0] >= p[0] - reach && low[2] <= p[2] + reach && high[2] >= p[2] - reach;
          if (reachesIn) {
            EXPECT_TRUE(low[1] > p[1] + reach || high[1] < p[1] - reach)
                << "surface " << low[1] << ".." << high[1] << " within " << reach << " of " << p[1];
          }
        }
      }
    }
  }
  EXPECT_GT(claimed, 50) << "most points float well clear of the surface";
}
