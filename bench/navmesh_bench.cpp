// Navigation: 10,000 FindPath + Smooth + GetPathSmooth on a 100 m x 100 m
// map through RecastInterface and the RecastNavMesh library, against the same
// calls on the library loaded in-process (target: the bridge adds at most
// 10%), and against searching for the nearest polygon at every point placed
// (target: at most 0.4 of its time, with the same points out); and the load
// and build time of the map.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "bridge/recast_interface.h"
#include "bridge/recast_terrain.h"
#include "navmesh/map_file.h"
#include "navmesh/nav_map.h"
#include "navmesh_build/navmesh_builder.h"
#include "ratio_report.h"

namespace {

using platform::Vector3;
using RecastNavMap::RecastInterface;

const int kQueries = bench::Size(10000, 100);
constexpr int kMapId = 7;
constexpr float kStep = 0.5f;
constexpr float kSlop = 0.1f;
constexpr float kExtent = 100;
// Gentle hills, at most 0.5 m up or down, so the detail mesh has work to do,
// and a 2 m pillar every 10 m.
constexpr RecastNavMap::Terrain kTerrain{kExtent, 0.5f, 7, 5, 10, 1, -1};

struct Query {
  Vector3 from, to;
};

struct Fixture {
  std::string mapPath;
  std::vector<Query> queries;
};

const Fixture& TheFixture() {
  static const Fixture fixture = [] {
    Fixture f;
    const auto folder = std::filesystem::temp_directory_path() / "vardel_navmesh_bench";
    std::filesystem::create_directories(folder);
    f.mapPath = (folder / "terrain100.navmap").string();
    navmesh_build::NavMapData data;
    std::string error;
    if (!navmesh_build::BuildNavMap(kTerrain.Mesh(), {}, &data, &error) ||
        !navmesh::WriteMapFile(f.mapPath, data.info, data.tiles, &error)) {
      throw std::runtime_error("map build failed: " + error);
    }
    // Points held 1 m above the ground, never inside a pillar's footprint.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> coordinate(1, kExtent - 1);
    const auto point = [&] {
      for (;;) {
        const float x = coordinate(random);
        const float z = coordinate(random);
        if (kTerrain.OffPillars(x, z, 1)) return Vector3{x, kTerrain.Ground(x, z) + 1, z};
      }
    };
    for (int i = 0; i < kQueries; ++i) f.queries.push_back({point(), point()});
    return f;
  }();
  return fixture;
}

// The library loaded in-process, with its own mesh set-up; the same calls
// the bridge makes: two height corrections, the search, the smoothing and a
// copy of the points.
std::unique_ptr<navmesh::NavMap> LoadDirect(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  std::unique_ptr<navmesh::NavMap> map;
  if (navmesh::ReadFileBytes(path, &bytes)) map = navmesh::NavMap::Load(bytes, &error);
  if (!map) throw std::runtime_error("cannot load " + path + ": " + error);
  return map;
}

std::vector<float> DirectQuery(navmesh::NavMap& map, const Query& q, navmesh::Placement placement) {
  float from[3] = {q.from.x, q.from.y, q.from.z};
  float to[3] = {q.to.x, q.to.y, q.to.z};
  if (const float* fixed = map.FixPosition(from)) from[1] = fixed[1];
  if (const float* fixed = map.FixPosition(to)) to[1] = fixed[1];
  const dtStatus found = map.FindPath(from, to, placement);
  if (dtStatusFailed(found) || dtStatusInProgress(found) || dtStatusFailed(map.Smooth(kStep, kSlop, placement))) {
    return {};
  }
  return std::vector<float>(map.SmoothPoints(), map.SmoothPoints() + 3 * map.SmoothSize());
}

std::vector<float> BridgeQuery(const Query& q) {
  int count = 0;
  if (!RecastInterface::FindPath(kMapId, q.from, q.to) || !RecastInterface::Smooth(kMapId, kStep, kSlop)) return {};
  return RecastInterface::GetPathSmooth(kMapId, count).value_or(std::vector<float>{});
}

bool LoadBridgeMap(benchmark::State& state) {
  RecastInterface::Init();
  if (RecastInterface::LoadMap(kMapId, TheFixture().mapPath)) return true;
  state.SkipWithError("map did not load");
  return false;
}

template <typename Run>
void RunQueries(benchmark::State& state, Run run) {
  std::size_t points = 0;
  for (auto _ : state) {
    for (const Query& q : TheFixture().queries) {
      std::vector<float> path = run(q);
      points += path.size() / 3;
      benchmark::DoNotOptimize(path);
    }
  }
  state.counters["points_per_batch"] = static_cast<double>(points) / static_cast<double>(state.iterations());
}

void BM_BridgeFindPathSmooth(benchmark::State& state) {
  if (!LoadBridgeMap(state)) return;
  RunQueries(state, BridgeQuery);
  RecastInterface::FreeMap(kMapId);
}
BENCHMARK(BM_BridgeFindPathSmooth)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Size(0.5, 0.001))
    ->Repetitions(bench::Size(8, 1));

void BM_LibraryFindPathSmooth(benchmark::State& state) {
  auto map = LoadDirect(TheFixture().mapPath);
  RunQueries(state, [&](const Query& q) { return DirectQuery(*map, q, navmesh::Placement::CorridorWalk); });
}
BENCHMARK(BM_LibraryFindPathSmooth)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Size(0.5, 0.001))
    ->Repetitions(bench::Size(8, 1));

// The reference: a nearest-polygon search for every point placed on the
// mesh, the path's ends and every smoothed point.
void BM_LibraryFindPathSmoothNearestSearch(benchmark::State& state) {
  auto map = LoadDirect(TheFixture().mapPath);
  RunQueries(state, [&](const Query& q) { return DirectQuery(*map, q, navmesh::Placement::NearestSearch); });
}
BENCHMARK(BM_LibraryFindPathSmoothNearestSearch)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Size(0.5, 0.001))
    ->Repetitions(bench::Size(8, 1));

// The bridge's points against the reference's, query by query, bit for bit.
void BM_SamePointsAsNearestSearch(benchmark::State& state) {
  if (!LoadBridgeMap(state)) return;
  auto map = LoadDirect(TheFixture().mapPath);
  std::size_t differing = 0;
  std::size_t paths = 0;
  for (auto _ : state) {
    differing = 0;
    paths = 0;
    for (const Query& q : TheFixture().queries) {
      const std::vector<float> walked = BridgeQuery(q);
      const std::vector<float> searched = DirectQuery(*map, q, navmesh::Placement::NearestSearch);
      if (walked.size() != searched.size() ||
          std::memcmp(walked.data(), searched.data(), walked.size() * sizeof(float)) != 0) {
        ++differing;
      }
      if (!walked.empty()) ++paths;
    }
  }
  RecastInterface::FreeMap(kMapId);
  state.counters["paths"] = static_cast<double>(paths);
  state.counters["differing_paths"] = static_cast<double>(differing);
  if (differing != 0) state.SkipWithError("smoothed points differ from the nearest-polygon search");
}
BENCHMARK(BM_SamePointsAsNearestSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadMap100m(benchmark::State& state) {
  const Fixture& f = TheFixture();
  RecastInterface::Init();
  for (auto _ : state) {
    if (!RecastInterface::LoadMap(kMapId, f.mapPath)) {
      state.SkipWithError("map did not load");
      return;
    }
    state.PauseTiming();
    RecastInterface::FreeMap(kMapId);
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(f.mapPath));
}
BENCHMARK(BM_LoadMap100m)->Unit(benchmark::kMillisecond);

void BM_BuildMap100m(benchmark::State& state) {
  const navmesh_build::TriangleMesh mesh = kTerrain.Mesh();
  for (auto _ : state) {
    navmesh_build::NavMapData data;
    std::string error;
    if (!navmesh_build::BuildNavMap(mesh, {}, &data, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.counters["tiles"] = static_cast<double>(data.tiles.size());
  }
}
BENCHMARK(BM_BuildMap100m)->Unit(benchmark::kMillisecond)->Iterations(bench::Size(3, 1));

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_BridgeFindPathSmooth", "BM_LibraryFindPathSmooth", 1.10},
                               {"BM_LibraryFindPathSmooth", "BM_LibraryFindPathSmoothNearestSearch", 0.40},
                               {"BM_BridgeFindPathSmooth", "BM_LibraryFindPathSmoothNearestSearch", 0.40}});
}
