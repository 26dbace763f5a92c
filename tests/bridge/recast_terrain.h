// Hilly ground with square pillars, built by navmesh_build into maps for the
// smoothing tests and the navigation benchmark: a floor of 1 m quads whose
// height is amplitude * sin(x / waveX) * cos(z / waveZ), and a pillar of
// 2 * pillarHalf metres across, 3 m tall, every pillarEvery metres, its walls
// reaching down to pillarBase.
#pragma once

#include <cmath>

#include "navmesh_build/obj_mesh.h"

namespace RecastNavMap {

struct Terrain {
  float extent;
  float amplitude;
  float waveX;
  float waveZ;
  float pillarEvery;
  float pillarHalf;
  float pillarBase;

  float Ground(float x, float z) const { return amplitude * std::sin(x / waveX) * std::cos(z / waveZ); }

  navmesh_build::TriangleMesh Mesh() const {
    navmesh_build::TriangleMesh mesh;
    for (int x = 0; x < extent; ++x) {
      for (int z = 0; z < extent; ++z) {
        const float x0 = x, x1 = x + 1.0f, z0 = z, z1 = z + 1.0f;
        AddQuad(
            &mesh,
            {{x0, Ground(x0, z0), z0}, {x0, Ground(x0, z1), z1}, {x1, Ground(x1, z1), z1}, {x1, Ground(x1, z0), z0}});
      }
    }
    for (float cx = pillarEvery / 2; cx < extent; cx += pillarEvery) {
      for (float cz = pillarEvery / 2; cz < extent; cz += pillarEvery) {
        const float x0 = cx - pillarHalf, x1 = cx + pillarHalf, z0 = cz - pillarHalf, z1 = cz + pillarHalf;
        constexpr float h = 3;
        const float b = pillarBase;
        AddQuad(&mesh, {{x0, h, z0}, {x0, h, z1}, {x1, h, z1}, {x1, h, z0}});
        AddQuad(&mesh, {{x0, b, z0}, {x1, b, z0}, {x1, h, z0}, {x0, h, z0}});
        AddQuad(&mesh, {{x1, b, z0}, {x1, b, z1}, {x1, h, z1}, {x1, h, z0}});
        AddQuad(&mesh, {{x1, b, z1}, {x0, b, z1}, {x0, h, z1}, {x1, h, z1}});
        AddQuad(&mesh, {{x0, b, z1}, {x0, b, z0}, {x0, h, z0}, {x0, h, z1}});
      }
    }
    return mesh;
  }

  // Whether a point lies clear of every pillar by margin.
  bool OffPillars(float x, float z, float margin) const {
    const float dx = std::fmod(x, pillarEvery) - pillarEvery / 2;
    const float dz = std::fmod(z, pillarEvery) - pillarEvery / 2;
    return std::abs(dx) > pillarHalf + margin || std::abs(dz) > pillarHalf + margin;
  }

 private:
  static void AddQuad(navmesh_build::TriangleMesh* mesh, const float (&corners)[4][3]) {
    const int base = mesh->VertexCount();
    for (const auto& c : corners) mesh->vertices.insert(mesh->vertices.end(), c, c + 3);
    mesh->triangles.insert(mesh->triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
};

}  // namespace RecastNavMap
