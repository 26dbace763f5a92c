// Navigation: 10,000 FindPath + Smooth + GetPathSmooth through RecastInterface
// and the RecastNavMesh library, against the same Detour queries made
// directly on a mesh loaded in-process (target: at most 10% more), and the
// load time of a 100 m x 100 m map.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "bridge/recast_interface.h"
#include "navmesh/map_file.h"
#include "navmesh/nav_map.h"
#include "navmesh/path_smoother.h"
#include "navmesh_build/navmesh_builder.h"

namespace {

using RecastNavMap::RecastInterface;
using platform::Vector3;

constexpr int kQueries = 10000;
constexpr int kMapId = 7;
constexpr float kStep = 0.5f;
constexpr float kSlop = 0.1f;
constexpr float kExtent = 100;
constexpr float kPillarEvery = 10;
constexpr float kPillarHalf = 1;

void AddQuad(navmesh_build::TriangleMesh* mesh, const float (&corners)[4][3]) {
  const int base = mesh->VertexCount();
  for (const auto& c : corners) mesh->vertices.insert(mesh->vertices.end(), c, c + 3);
  mesh->triangles.insert(mesh->triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Gentle hills, at most 0.5 m up or down, so the detail mesh has work to do.
float Ground(float x, float z) { return 0.5f * std::sin(x / 7) * std::cos(z / 5); }

// A 100 m x 100 m hilly floor in 1 m quads with a 2 m pillar every 10 m.
navmesh_build::TriangleMesh MakeTerrain() {
  navmesh_build::TriangleMesh mesh;
  for (int x = 0; x < kExtent; ++x) {
    for (int z = 0; z < kExtent; ++z) {
      const float x0 = x, x1 = x + 1.0f, z0 = z, z1 = z + 1.0f;
      AddQuad(&mesh, {{x0, Ground(x0, z0), z0}, {x0, Ground(x0, z1), z1}, {x1, Ground(x1, z1), z1},
                      {x1, Ground(x1, z0), z0}});
    }
  }
  for (float cx = kPillarEvery / 2; cx < kExtent; cx += kPillarEvery) {
    for (float cz = kPillarEvery / 2; cz < kExtent; cz += kPillarEvery) {
      const float x0 = cx - kPillarHalf, x1 = cx + kPillarHalf, z0 = cz - kPillarHalf, z1 = cz + kPillarHalf;
      constexpr float h = 3;
      constexpr float b = -1;
      AddQuad(&mesh, {{x0, h, z0}, {x0, h, z1}, {x1, h, z1}, {x1, h, z0}});
      AddQuad(&mesh, {{x0, b, z0}, {x1, b, z0}, {x1, h, z0}, {x0, h, z0}});
      AddQuad(&mesh, {{x1, b, z0}, {x1, b, z1}, {x1, h, z1}, {x1, h, z0}});
      AddQuad(&mesh, {{x1, b, z1}, {x0, b, z1}, {x0, h, z1}, {x1, h, z1}});
      AddQuad(&mesh, {{x0, b, z1}, {x0, b, z0}, {x0, h, z0}, {x0, h, z1}});
    }
  }
  return mesh;
}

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
    if (!navmesh_build::BuildNavMap(MakeTerrain(), {}, &data, &error) ||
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
        const Vector3 p{x, Ground(x, z) + 1, z};
        const float dx = std::fmod(p.x, kPillarEvery) - kPillarEvery / 2;
        const float dz = std::fmod(p.z, kPillarEvery) - kPillarEvery / 2;
        if (std::abs(dx) > kPillarHalf + 1 || std::abs(dz) > kPillarHalf + 1) return p;
      }
    };
    for (int i = 0; i < kQueries; ++i) f.queries.push_back({point(), point()});
    return f;
  }();
  return fixture;
}

void BM_BridgeFindPathSmooth(benchmark::State& state) {
  const Fixture& f = TheFixture();
  RecastInterface::Init();
  if (!RecastInterface::LoadMap(kMapId, f.mapPath)) {
    state.SkipWithError("map did not load");
    return;
  }
  std::size_t points = 0;
  for (auto _ : state) {
    for (const Query& q : f.queries) {
      int count = 0;
      if (RecastInterface::FindPath(kMapId, q.from, q.to) && RecastInterface::Smooth(kMapId, kStep, kSlop)) {
        auto path = RecastInterface::GetPathSmooth(kMapId, count);
        benchmark::DoNotOptimize(path);
      }
      points += static_cast<std::size_t>(count);
    }
  }
  state.counters["points_per_batch"] = static_cast<double>(points) / static_cast<double>(state.iterations());
  RecastInterface::FreeMap(kMapId);
}
BENCHMARK(BM_BridgeFindPathSmooth)->Unit(benchmark::kMillisecond);

// The same work on Detour itself: a mesh loaded in-process, the two height
// corrections, the nearest-polygon look-ups, the corridor search, the same
// smoothing over it and a copy of the points.
struct DirectMesh {
  struct MeshFree {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
  };
  struct QueryFree {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
  };
  std::unique_ptr<dtNavMesh, MeshFree> mesh{dtAllocNavMesh()};
  std::unique_ptr<dtNavMeshQuery, QueryFree> query{dtAllocNavMeshQuery()};

  explicit DirectMesh(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    navmesh::MapView view;
    if (!navmesh::ReadFileBytes(path, &bytes) || navmesh::ParseMapFile(bytes, &view) != navmesh::MapFileError::None) {
      throw std::runtime_error("cannot read " + path);
    }
    dtNavMeshParams params{};
    std::memcpy(params.orig, view.info.origin, sizeof(params.orig));
    params.tileWidth = view.info.tileWidth;
    params.tileHeight = view.info.tileHeight;
    params.maxTiles = view.info.maxTiles;
    params.maxPolys = view.info.maxPolys;
    mesh->init(&params);
    for (const auto& tile : view.tiles) {
      auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
      std::memcpy(data, tile.data(), tile.size());
      mesh->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr);
    }
    query->init(mesh.get(), navmesh::kMaxSearchNodes);
  }
};

void BM_DirectDetourFindPathSmooth(benchmark::State& state) {
  const Fixture& f = TheFixture();
  DirectMesh direct(f.mapPath);
  const dtQueryFilter filter;
  const float* extents = navmesh::kPlaceExtents;
  std::vector<dtPolyRef> corridor(navmesh::kMaxPathPolys);
  std::vector<float> smooth;
  smooth.reserve(3 * 1024);
  std::size_t points = 0;
  for (auto _ : state) {
    for (const Query& q : f.queries) {
      float from[3] = {q.from.x, q.from.y, q.from.z};
      float to[3] = {q.to.x, q.to.y, q.to.z};
      dtPolyRef ref = 0;
      float placed[3];
      if (dtStatusSucceed(direct.query->findNearestPoly(from, extents, &filter, &ref, placed)) && ref) from[1] = placed[1];
      if (dtStatusSucceed(direct.query->findNearestPoly(to, extents, &filter, &ref, placed)) && ref) to[1] = placed[1];
      dtPolyRef startRef = 0, endRef = 0;
      float start[3], end[3];
      direct.query->findNearestPoly(from, extents, &filter, &startRef, start);
      direct.query->findNearestPoly(to, extents, &filter, &endRef, end);
      int count = 0;
      if (startRef == 0 || endRef == 0 ||
          dtStatusFailed(direct.query->findPath(startRef, endRef, start, end, &filter, corridor.data(), &count,
                                                navmesh::kMaxPathPolys)) ||
          dtStatusFailed(navmesh::SmoothPath(*direct.query, filter, start, end, corridor.data(), count, kStep, kSlop,
                                             &smooth))) {
        continue;
      }
      std::vector<float> copy(smooth.begin(), smooth.end());
      benchmark::DoNotOptimize(copy);
      points += smooth.size() / 3;
    }
  }
  state.counters["points_per_batch"] = static_cast<double>(points) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DirectDetourFindPathSmooth)->Unit(benchmark::kMillisecond);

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
  const navmesh_build::TriangleMesh mesh = MakeTerrain();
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
BENCHMARK(BM_BuildMap100m)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
