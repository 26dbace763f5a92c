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

}  // namespace

// The height bounds never claim a clear neighbourhood that holds surface: for
// points at random heights over the hills and pillar tops, every detail
// triangle reaching into the square of a claimed clear reach lies wholly
// above or below it.
TEST(RecastSmoothingTest, HeightBoundsClaimNoSurfaceNearAPoint) {
  navmesh_build::NavMapData data;
  std::string error;
  ASSERT_TRUE(navmesh_build::BuildNavMap(kTerrain.Mesh(), {}, &data, &error)) << error;
  const std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh(dtAllocNavMesh(), dtFreeNavMesh);
  const dtNavMeshParams params = navmesh::MeshParams(data.info);
  ASSERT_TRUE(dtStatusSucceed(mesh->init(&params)));
  for (auto& tile : data.tiles) {
    ASSERT_TRUE(dtStatusSucceed(mesh->addTile(tile.data(), static_cast<int>(tile.size()), 0, 0, nullptr)));
  }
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
