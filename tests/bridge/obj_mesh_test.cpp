// The map tool's OBJ reader: the face forms it accepts and the lines it refuses.
#include "navmesh_build/obj_mesh.h"

#include <gtest/gtest.h>

namespace navmesh_build {
namespace {

// Corners of a unit square in the y = 0 plane. The closing newline lets a test append a face as a
// line of its own.
constexpr const char* kSquare = "v 0 0 0\nv 0 0 1\nv 1 0 1\nv 1 0 0\n";

TEST(ObjMeshTest, FaceFormsGiveTheSameTriangles) {
  // With four vertices read, -4 counts back to vertex 1 and -1 to vertex 4. The last entry adds a
  // blank CRLF line, a comment and a normal, and ends in a bare carriage return.
  const char* faces[] = {"f 1 2 3 4",
                         "f 1/1 2/2 3/3 4/4",
                         "f 1//1 2//1 3//1 4//1",
                         "f 1/1/1 2/2/2 3/3/3 4/4/4",
                         "f -4 -3 -2 -1",
                         "\r\n# comment\nvn 0 1 0\nf 1 2 3 4\r"};
  for (const char* face : faces) {
    SCOPED_TRACE(face);
    TriangleMesh mesh;
    std::string error;
    ASSERT_TRUE(ParseObj(std::string(kSquare) + face, &mesh, &error)) << error;
    EXPECT_EQ(mesh.VertexCount(), 4);
    // Indices become zero-based and the quad is split as a fan from its first corner: 1 2 3 4
    // gives 0 1 2 and 0 2 3.
    EXPECT_EQ(mesh.triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));
  }
}

TEST(ObjMeshTest, CoordinatesAreReadToTheNearestFloat) {
  TriangleMesh mesh;
  std::string error;
  // 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 16777216; 1e-45 must land on
  // the smallest subnormal, not zero. Equality treats -0 and 0 alike, so the sign of zero goes
  // unchecked.
  ASSERT_TRUE(ParseObj("v 0.1 -2.5e1 1E-3\nv 3.4028234e38 1e-45 -0\nv 16777217 .5 7.\n", &mesh, &error)) << error;
  EXPECT_EQ(mesh.vertices,
            (std::vector<float>{0.1F, -25.0F, 0.001F, 3.4028234e38F, 1e-45F, -0.0F, 16777216.0F, 0.5F, 7.0F}));
}

TEST(ObjMeshTest, MalformedLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  // 1e39 exceeds the float range. With three vertices, the face indices 4, 0 and -4 each fall just
  // outside 1..3 and -3..-1.
  const Case cases[] = {
      {"v 0 0\n", "line 1: vertex needs x y z"},
      {"v 0 x 0\n", "line 1: bad vertex coordinate"},
      {"v 0 nan 0\n", "line 1: bad vertex coordinate"},
      {"v 0 inf 0\n", "line 1: bad vertex coordinate"},
      {"v 0 1e39 0\n", "line 1: bad vertex coordinate"},
      {"v 0 +1 0\n", "line 1: bad vertex coordinate"},
      {"v 0 1.5x 0\n", "line 1: bad vertex coordinate"},
      {"v 0 1,5 0\n", "line 1: bad vertex coordinate"},
      {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: face needs at least three corners"},
      {"v 0 0 0\nv 1 0 0\nv 1 0 1\nf 1 2 4\n", "line 4: bad or out-of-range face index"},
      {"v 0 0 0\nv 1 0 0\nv 1 0 1\nf 0 1 2\n", "line 4: bad or out-of-range face index"},
      {"v 0 0 0\nv 1 0 0\nv 1 0 1\nf -4 1 2\n", "line 4: bad or out-of-range face index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TriangleMesh mesh;
    std::string error;
    EXPECT_FALSE(ParseObj(c.text, &mesh, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace navmesh_build
