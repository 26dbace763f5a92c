// The library's placing of points on the mesh (the path's ends reused from
// FixPosition, the smoother's corridor walk) against a nearest-polygon search
// at every point: on hilly ground with pillars and tile borders, the same
// points, bit for bit, for several step sizes and slops.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bridge/recast_terrain.h"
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
