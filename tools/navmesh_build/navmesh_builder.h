// Builds navigation map data from a triangle mesh with Recast: the mesh
// bounds are cut into square tiles of tileSize cells, each tile is voxelised,
// filtered for the agent, turned into polygons and packed as a Detour tile.
//
//   navmesh_build::BuildSettings settings;   // defaults suit a human-sized agent
//   navmesh_build::NavMapData data;
//   if (navmesh_build::BuildNavMap(mesh, settings, &data, &error))
//     navmesh::WriteMapFile(path, data.info, data.tiles, &error);
//
// Thread-safety: free functions without shared state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "navmesh/map_file.h"
#include "navmesh_build/obj_mesh.h"

namespace navmesh_build {

struct BuildSettings {
  float cellSize = 0.2f;    // metres across a voxel
  float cellHeight = 0.1f;  // metres up a voxel
  float agentRadius = 0.4f;
  float agentHeight = 1.8f;
  float agentClimb = 0.4f;  // highest step the agent takes
  float maxSlope = 45.0f;   // degrees
  int tileSize = 128;       // cells along a tile's side
};

struct NavMapData {
  navmesh::MapInfo info;
  std::vector<std::vector<std::uint8_t>> tiles;
};

// False with a reason in error for bad settings, an empty mesh, a mesh that
// gives no walkable surface, or a tile with more polygons than fit a reference.
bool BuildNavMap(const TriangleMesh& mesh, const BuildSettings& settings, NavMapData* data, std::string* error);

// Reads the OBJ at objPath, builds it and writes the map file to mapPath.
bool BuildNavMapFile(const std::string& objPath, const std::string& mapPath, const BuildSettings& settings,
                     std::string* error);

}  // namespace navmesh_build
