// A triangle mesh read from a Wavefront OBJ text: "v x y z" vertices and
// "f" faces (1-based or negative indices, "i", "i/t", "i//n", "i/t/n" forms;
// polygons are split into a fan). Other lines are ignored.
//
// Thread-safety: free functions without shared state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace navmesh_build {

struct TriangleMesh {
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<int> triangles;   // three vertex indices (0-based) per triangle
  int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
  int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
};

// False with "line N: reason" in error for a malformed line or an index out of range.
bool ParseObj(std::string_view text, TriangleMesh* mesh, std::string* error);
bool LoadObj(const std::string& path, TriangleMesh* mesh, std::string* error);

}  // namespace navmesh_build
