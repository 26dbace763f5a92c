// Map files the navigation library must refuse, or answer within bounds:
// damaged and crafted files (with a valid checksum, as anyone can write one),
// a mesh whose set-up runs out of memory, a map whose links loop and query
// points far outside any world.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bridge/recast_fixture.h"
#include "navmesh/map_file.h"
#include "navmesh/nav_map.h"
#include "navmesh/tile_check.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace RecastNavMap {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using RI = RecastInterface;

// Starts from one good map, damages a copy of it in one way per case, and loads the result through
// the bridge, expecting a refusal whose logged reason names the damage. Tile cases patch the
// tile's bytes by section and pass them through the map writer, so the checksum matches the
// damage; header cases patch the finished file and recompute the checksum only where the case must
// get past it. The remaining tests load an old-format map, make Detour's allocator fail during
// set-up, cast a ray through a hand-built looping tile and query an intact map with absurd points.
// Cases share kMap and the file names in the temporary folder.
constexpr int kMap = 4;

// Copies the value out, changes it and copies it back, since a byte offset in the buffer need not
// be aligned for T. There is no bounds check: at + sizeof(T) must lie within bytes.
template <typename T>
void Edit(Bytes& bytes, std::size_t at, const std::function<void(T&)>& change) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  change(value);
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// The header sits at offset 0 of a tile; the buffer must hold at least a whole dtMeshHeader.
dtMeshHeader HeaderOf(const Bytes& tile) {
  dtMeshHeader header;
  std::memcpy(&header, tile.data(), sizeof(header));
  return header;
}

// Edits of one tile, addressed by section.
struct TileEdit {
  // A reference, so edits land in the caller's buffer. It must stay the first member: the
  // initialisers of at and header run in declaration order and read it.
  Bytes& tile;
  // Worked out once, from the header as it was at construction. Later changes to the header's
  // counts do not move these offsets, so a case can still reach the real sections.
  navmesh::TileLayout at = navmesh::LayoutOfTile(HeaderOf(tile));
  dtMeshHeader header = HeaderOf(tile);

  void Header(const std::function<void(dtMeshHeader&)>& f) { Edit<dtMeshHeader>(tile, 0, f); }
  void Poly(int i, const std::function<void(dtPoly&)>& f) { Edit<dtPoly>(tile, at.polys + i * sizeof(dtPoly), f); }
  void Detail(int i, const std::function<void(dtPolyDetail&)>& f) {
    Edit<dtPolyDetail>(tile, at.detailMeshes + i * sizeof(dtPolyDetail), f);
  }
  void Bv(int i, const std::function<void(dtBVNode&)>& f) { Edit<dtBVNode>(tile, at.bvTree + i * sizeof(dtBVNode), f); }
  // Four bytes per triangle: three vertex indices, then the edge flags in byte 3. The pointer goes
  // stale if the tile buffer is resized.
  std::uint8_t* DetailTri(int i) { return tile.data() + at.detailTris + 4 * static_cast<std::size_t>(i); }
  // The offset counts bytes from the start of the tile, so at.verts + 4 is the y of the first
  // vertex.
  void Float(std::size_t offset, float value) {
    Edit<float>(tile, offset, [value](float& v) { v = value; });
  }
  // In Detour's tree a node with i >= 0 is a leaf holding a polygon index; a negative i is the
  // distance to skip when the node's box is missed. A result of -1 must not be passed to Bv, which
  // would then write in front of the tree.
  int FirstLeaf() {
    for (int i = 0; i < header.bvNodeCount; ++i) {
      dtBVNode node;
      std::memcpy(&node, tile.data() + at.bvTree + i * sizeof(dtBVNode), sizeof(node));
      if (node.i >= 0) return i;
    }
    return -1;
  }
};

class MapCheckTest : public RecastInterfaceTest {
 protected:
  void SetUp() override {
    RecastInterfaceTest::SetUp();
    ASSERT_TRUE(navmesh::ReadFileBytes(MapPath("floor_obstacle"), &good_));
    ASSERT_EQ(navmesh::ParseMapFile(good_, &view_), navmesh::MapFileError::None);
    ASSERT_EQ(view_.tiles.size(), 1u);
    // A copy of its own, so that cases can damage copies of the tile while good_ stays intact for
    // the header tests.
    tile_.assign(view_.tiles[0].begin(), view_.tiles[0].end());
  }

  // Writes bytes as the map file, loads it and expects a refusal naming reason.
  void ExpectRefused(const Bytes& bytes, const std::string& reason) {
    const fs::path file = fs::path(folder_.path()) / "bad.navmap";
    WriteBytes(file, bytes);
    // Must exist before LoadMap runs, or the refusal's message would not be captured.
    test_support::ScopedLogCapture log;
    EXPECT_FALSE(RI::LoadMap(kMap, file.string()));
    EXPECT_TRUE(log.Contains(reason)) << "expected \"" << reason
                                      << "\"; got: " << (log.Lines().empty() ? "nothing" : log.Lines().back().message);
    EXPECT_FALSE(RI::getOrigPos(kMap)) << "nothing may be loaded under the id";
  }

  // Writes the tiles with the library's own writer and reads the file back. The checksum then fits
  // the damaged contents, so loading gets as far as the tile checks instead of stopping at a
  // checksum mismatch.
  Bytes Written(const navmesh::MapInfo& info, const std::vector<Bytes>& tiles) {
    const fs::path file = fs::path(folder_.path()) / "written.navmap";
    std::string error;
    EXPECT_TRUE(navmesh::WriteMapFile(file.string(), info, tiles, &error)) << error;
    Bytes bytes;
    EXPECT_TRUE(navmesh::ReadFileBytes(file.string(), &bytes));
    return bytes;
  }

  test_support::TempFolder folder_;
  Bytes good_;
  navmesh::MapView view_;
  Bytes tile_;
};

// Tiles whose contents disagree with their own counts, written with a valid
// checksum: each would send Detour out of its arrays, into a stack array
// (more than six vertices), into a division by zero or an endless loop.
TEST_F(MapCheckTest, CraftedTilesAreRefused) {
  const TileEdit probe{tile_};
  const dtMeshHeader h = probe.header;
  // What the cases below rely on: detail triangle 0 and the first tree nodes exist to be edited,
  // and with no off-mesh connections a base of polyCount - 1 contradicts the polygon count.
  ASSERT_GT(h.detailTriCount, 0);
  ASSERT_GT(h.bvNodeCount, 1);
  ASSERT_EQ(h.offMeshConCount, 0);
  struct Case {
    const char* name;
    std::function<void(TileEdit&)> damage;
    const char* reason;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"wrong magic", [](TileEdit& t) { t.Header([](dtMeshHeader& x) { x.magic = 0; }); }, "tile has wrong magic"},
      {"wrong version", [](TileEdit& t) { t.Header([](dtMeshHeader& x) { x.version = 99; }); },
       "tile has wrong version"},
      {"counts beyond its data", [](TileEdit& t) { t.Header([](dtMeshHeader& x) { x.polyCount += 100000; }); },
       "tile sections overrun its data"},
      {"negative count", [](TileEdit& t) { t.Header([](dtMeshHeader& x) { x.vertCount = -1; }); },
       "tile has a negative count"},
      {"no links", [](TileEdit& t) { t.Header([](dtMeshHeader& x) { x.maxLinkCount = 0; }); },
       "tile has no polygons or no links"},
      {"tile position at the integer limit",
       [](TileEdit& t) { t.Header([](dtMeshHeader& x) { x.x = std::numeric_limits<int>::max(); }); },
       "tile position out of range"},
      {"bounds not a number", [nan](TileEdit& t) { t.Header([nan](dtMeshHeader& x) { x.bmin[0] = nan; }); },
       "tile has a number that is not finite or out of range"},
      {"bounds inverted", [](TileEdit& t) { t.Header([](dtMeshHeader& x) { x.bmax[2] = x.bmin[2] - 1; }); },
       "tile bounds are inverted"},
      {"bounding-volume scale past 16 bits",
       [](TileEdit& t) { t.Header([](dtMeshHeader& x) { x.bvQuantFactor = 1e9f; }); },
       "tile has a bad bounding-volume scale"},
      {"off-mesh base inside the ground polygons",
       [](TileEdit& t) { t.Header([](dtMeshHeader& x) { x.offMeshBase = x.polyCount - 1; }); },
       "tile off-mesh connections do not match its polygons"},
      {"polygon with seven vertices", [](TileEdit& t) { t.Poly(0, [](dtPoly& p) { p.vertCount = 7; }); },
       "polygon has a bad vertex count"},
      {"polygon without vertices", [](TileEdit& t) { t.Poly(1, [](dtPoly& p) { p.vertCount = 0; }); },
       "polygon has a bad vertex count"},
      {"polygon of an unknown type", [](TileEdit& t) { t.Poly(0, [](dtPoly& p) { p.setType(3); }); },
       "polygon has the wrong type"},
      {"vertex index past the vertices",
       [](TileEdit& t) {
         // Valid indices run from 0 to vertCount - 1, so vertCount itself is the smallest bad one.
         t.Poly(0, [n = t.header.vertCount](dtPoly& p) { p.verts[1] = static_cast<unsigned short>(n); });
       },
       "polygon vertex index out of range"},
      {"neighbour past the polygons",
       [](TileEdit& t) {
         // Detour stores a neighbour as its index plus one, with 0 for no neighbour. In a tile of
         // 10 polygons, 10 still names the last one, polygon 9, and 11 is the first bad value.
         t.Poly(0, [n = t.header.polyCount](dtPoly& p) { p.neis[0] = static_cast<unsigned short>(n + 1); });
       },
       "polygon neighbour index out of range"},
      {"tile-edge link with no direction",
       [](TileEdit& t) { t.Poly(0, [](dtPoly& p) { p.neis[0] = DT_EXT_LINK | 9; }); },
       "polygon has a bad tile-edge direction"},
      {"detail vertices past the end",
       [](TileEdit& t) {
         t.Detail(0, [n = t.header.detailVertCount](dtPolyDetail& d) {
           // One vertex starting at detailVertCount lies exactly one past the end; with a count of
           // 0 the range would be empty and read nothing.
           d.vertBase = n;
           d.vertCount = 1;
         });
       },
       "detail mesh range out of range"},
      {"detail triangles past the end",
       [](TileEdit& t) { t.Detail(0, [](dtPolyDetail& d) { d.triBase = 0xfffffff0u; }); },
       "detail mesh range out of range"},
      {"detail triangle vertex past the detail mesh", [](TileEdit& t) { t.DetailTri(0)[1] = 250; },
       "detail triangle index out of range"},
      {"two polygons sharing detail triangles",
       [](TileEdit& t) {
         // Polygon 1 takes over polygon 0's ranges. These lie within the arrays, so only the
         // sharing is wrong.
         dtPolyDetail first;
         std::memcpy(&first, t.tile.data() + t.at.detailMeshes, sizeof(first));
         t.Detail(1, [first](dtPolyDetail& d) {
           d.vertBase = first.vertBase;
           d.vertCount = first.vertCount;
           d.triBase = first.triBase;
           d.triCount = first.triCount;
         });
       },
       "detail meshes share triangles"},
      {"detail mesh without triangles", [](TileEdit& t) { t.Detail(0, [](dtPolyDetail& d) { d.triCount = 0; }); },
       "detail mesh has no boundary edge"},
      {"detail mesh without boundary edges",
       [](TileEdit& t) {
         dtPolyDetail d;
         std::memcpy(&d, t.tile.data() + t.at.detailMeshes, sizeof(d));
         // Zero flags mark a triangle's three edges as inner. All of polygon 0's triangles are
         // cleared, because a single boundary edge left over would be enough for the mesh to have
         // one.
         for (int j = 0; j < d.triCount; ++j) t.DetailTri(static_cast<int>(d.triBase) + j)[3] = 0;
       },
       "detail mesh has no boundary edge"},
      {"bounding-volume leaf past the polygons",
       [](TileEdit& t) { t.Bv(t.FirstLeaf(), [n = t.header.polyCount](dtBVNode& b) { b.i = n; }); },
       "bounding-volume leaf out of range"},
      {"bounding-volume escape past the tree",
       [](TileEdit& t) { t.Bv(0, [n = t.header.bvNodeCount](dtBVNode& b) { b.i = -(n + 1); }); },
       "bounding-volume escape out of range"},
      {"bounding-volume escape at the integer limit",
       [](TileEdit& t) { t.Bv(0, [](dtBVNode& b) { b.i = std::numeric_limits<int>::min(); }); },
       "bounding-volume escape out of range"},
      {"vertex not a number", [nan](TileEdit& t) { t.Float(t.at.verts + 4, nan); },
       "tile vertex is not finite or out of range"},
      {"vertex beyond any world", [](TileEdit& t) { t.Float(t.at.verts, 3e30f); },
       "tile vertex is not finite or out of range"},
      {"detail vertex infinite",
       [](TileEdit& t) {
         // Without detail vertices that section is empty and the write would hit whatever follows
         // it, so a ground vertex is damaged instead; the expected reason is the same for both.
         if (t.header.detailVertCount > 0) {
           t.Float(t.at.detailVerts, std::numeric_limits<float>::infinity());
         } else {
           t.Float(t.at.verts, std::numeric_limits<float>::infinity());
         }
       },
       "tile vertex is not finite or out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps damage from piling up, and lets TileEdit read its layout from an
    // intact header.
    Bytes tile = tile_;
    TileEdit edit{tile};
    c.damage(edit);
    ExpectRefused(Written(view_.info, {tile}), c.reason);
  }

  navmesh::MapInfo fewPolys = view_.info;
  fewPolys.maxPolys = 1;
  ExpectRefused(Written(fewPolys, {tile_}), "tile has more polygons than the map allows");
  // The same tile twice carries the same position in both headers. Two slots are needed so that
  // the tile count itself is acceptable and the clash of positions is what gets refused.
  navmesh::MapInfo twoSlots = view_.info;
  twoSlots.maxTiles = 2;
  twoSlots.maxPolys /= 2;  // one bit of the reference moves to the tile index
  ExpectRefused(Written(twoSlots, {tile_, tile_}), "two tiles at one position");
}

// The map header: cut short, altered by accident (the checksum covers it now)
// or crafted with a recomputed checksum to make Detour allocate gigabytes or
// search millions of tile cells per query.
TEST_F(MapCheckTest, BadMapHeadersAreRefused) {
  // The type of value decides how many bytes are overwritten, which is why the cases spell out
  // std::int32_t, std::uint32_t or a float literal.
  const auto put = [](std::size_t at, auto value) {
    return [at, value](Bytes& b) { std::memcpy(b.data() + at, &value, sizeof(value)); };
  };
  // Applies the change first and then stamps the checksum of the altered bytes. In the other order
  // the file would be refused for its checksum and the limit under test never reached.
  const auto restamped = [](std::function<void(Bytes&)> change) {
    return [change](Bytes& b) {
      change(b);
      const std::uint32_t sum = navmesh::MapFileChecksum(b, navmesh::kMapFileVersion);
      std::memcpy(b.data() + navmesh::kMapChecksumOffset, &sum, sizeof(sum));
    };
  };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  // Offsets used here: version at 4, origin from 8, width at 20, tile width at 28, tile slots at
  // 36, polygons per tile at 40 and tile count at 44. For the slots case, 1 << 24 is 16,777,216
  // slots of about 104 bytes each on a 64-bit build, hence the 1.7 GB.
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, "file truncated"},
      {"magic only", [](Bytes& b) { b.resize(4); }, "file truncated"},
      {"header cut", [](Bytes& b) { b.resize(30); }, "file truncated"},
      {"tile cut", [](Bytes& b) { b.resize(b.size() - 10); }, "file truncated"},
      {"wrong magic", [](Bytes& b) { b[0] = 'X'; }, "wrong magic"},
      {"unknown version", restamped(put(4, std::uint32_t{3})), "wrong version"},
      {"byte flipped in a tile", [](Bytes& b) { b[b.size() / 2] ^= 0x55; }, "checksum mismatch"},
      {"origin altered", [](Bytes& b) { b[9] ^= 0x40; }, "checksum mismatch"},
      {"size altered", [](Bytes& b) { b[21] ^= 0x01; }, "checksum mismatch"},
      {"negative tile count", restamped(put(44, std::int32_t{-1})), "tile or polygon limits out of bounds"},
      {"tile slots worth 1.7 GB", restamped(put(36, std::int32_t{1} << 24)), "tile or polygon limits out of bounds"},
      {"no tile slots", restamped(put(36, std::int32_t{0})), "tile or polygon limits out of bounds"},
      {"references past 32 bits", restamped(put(40, std::int32_t{1} << 23)), "tile or polygon limits out of bounds"},
      {"tile count over its slots", restamped(put(44, std::int32_t{2})), "tile or polygon limits out of bounds"},
      {"tiles a micrometre wide", restamped(put(28, 1e-6f)), "bad header"},
      {"origin not a number", restamped(put(8, std::numeric_limits<float>::quiet_NaN())), "bad header"},
      {"negative width", restamped(put(20, -1.0f)), "bad header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good_;
    c.damage(bytes);
    ExpectRefused(bytes, c.reason);
  }
}

// Files of the first format, whose checksum left the header out, still load.
TEST_F(MapCheckTest, FirstFormatMapsStillLoad) {
  Bytes bytes = good_;
  const std::uint32_t version = 1;
  std::memcpy(bytes.data() + 4, &version, sizeof(version));
  // Summed by the first format's rule, to match the version just written; the tiles and the other
  // header fields remain those of the good map.
  const std::uint32_t sum = navmesh::MapFileChecksum(bytes, 1);
  std::memcpy(bytes.data() + navmesh::kMapChecksumOffset, &sum, sizeof(sum));
  const fs::path file = fs::path(folder_.path()) / "v1.navmap";
  WriteBytes(file, bytes);
  ASSERT_TRUE(RI::LoadMap(kMap, file.string()));
  EXPECT_TRUE(RI::FindPath(kMap, {3, 0, 10}, {17, 0, 10}));
}

// Detour's allocator, failing on request: the allocation of the mesh's tile
// array, or the one right after it (the position table). The library's
// Detour is the shared library this test links, so the set-up runs in-process.
struct FailingAllocator {
  // The request size to act on, with 0 meaning disarmed. The state is static because Detour takes
  // a plain function pointer, which cannot carry an object.
  static inline std::size_t tileArraySize = 0;
  static inline bool failTableInstead = false;
  static inline bool failNext = false;
  static void* Alloc(std::size_t size, dtAllocHint) {
    // Tested before the size, so the call right after the tile array is refused whatever it asks
    // for. Clearing the flag limits this to one failure.
    if (failNext) {
      failNext = false;
      return nullptr;
    }
    // Recognises the tile array by its exact size and disarms at once. Either this request fails,
    // or it is served and the next one fails.
    if (size == tileArraySize) {
      tileArraySize = 0;
      if (!failTableInstead) return nullptr;
      failNext = true;
    }
    return std::malloc(size);
  }
};

// A mesh whose set-up runs out of memory is released without running Detour's
// destructor over a tile array that was never built.
TEST_F(MapCheckTest, MeshSetUpOutOfMemoryIsRefusedCleanly) {
  // Has to equal the size Detour requests in dtNavMesh::init to the byte, or the allocator never
  // triggers.
  const std::size_t tileArray = sizeof(dtMeshTile) * static_cast<std::size_t>(view_.info.maxTiles);
  for (const bool positionTable : {false, true}) {
    SCOPED_TRACE(positionTable ? "position table fails" : "tile array fails");
    FailingAllocator::tileArraySize = tileArray;
    FailingAllocator::failTableInstead = positionTable;
    dtAllocSetCustom(&FailingAllocator::Alloc, &std::free);
    std::string error;
    auto map = navmesh::NavMap::Create(view_, &error);
    // Puts Detour's default allocator back before anything is checked, so a failed expectation
    // cannot leave the failing one installed for later tests.
    dtAllocSetCustom(nullptr, nullptr);
    EXPECT_FALSE(map);
    EXPECT_EQ(error, "out of memory");
  }
}

// Two triangles over the same ground, each the other's neighbour on every
// edge: a ray leaving one enters the other through the same edge, for ever.
Bytes LoopingTile() {
  // In cells of 0.5 m: corners at (0, 0), (0, 20) and (20, 0) in x and z, which is a right
  // triangle with 10 m legs.
  const unsigned short verts[] = {0, 0, 0, 0, 0, 20, 20, 0, 0};
  constexpr int nvp = 3;
  // Per polygon, three vertex indices and then the neighbour across each edge, counted from 0 in
  // this input. Polygon 0 names 1 three times and polygon 1 names 0 three times.
  const unsigned short polys[] = {0, 1, 2, 1, 1, 1, 0, 1, 2, 0, 0, 0};
  const unsigned char areas[] = {0, 0};
  // Detour's default filter passes over polygons with no flag set, so each needs at least one.
  const unsigned short flags[] = {1, 1};
  dtNavMeshCreateParams p{};
  p.verts = verts;
  p.vertCount = 3;
  p.polys = polys;
  p.polyAreas = areas;
  p.polyFlags = flags;
  p.polyCount = 2;
  p.nvp = nvp;
  p.walkableHeight = 2;
  p.walkableRadius = 0.5f;
  p.walkableClimb = 0.5f;
  p.bmin[0] = p.bmin[1] = p.bmin[2] = 0;
  p.bmax[0] = p.bmax[2] = 10;
  p.bmax[1] = 1;
  p.cs = 0.5f;
  p.ch = 0.5f;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  EXPECT_TRUE(dtCreateNavMeshData(&p, &data, &size));
  // Copied out before the release, as the buffer belongs to Detour's allocator and must go back
  // through dtFree. If the build failed, data is null and size 0, and the tile comes back empty.
  Bytes tile(data, data + size);
  dtFree(data);
  return tile;
}

TEST_F(MapCheckTest, RayCastOverLoopingLinksStops) {
  navmesh::MapInfo info;
  info.width = info.height = 10;
  info.tileWidth = info.tileHeight = 10;
  info.maxTiles = 1;
  // Room for the two polygons of the tile; fewer than two would get the map refused before any ray
  // is cast.
  info.maxPolys = 4;
  const fs::path file = fs::path(folder_.path()) / "loop.navmap";
  WriteBytes(file, Written(info, {LoopingTile()}));
  ASSERT_TRUE(RI::LoadMap(kMap, file.string()));
  test_support::ScopedLogCapture log;
  // The slanted edge runs along x + z = 10, so this ray leaves the triangle at x = 8 and then
  // keeps crossing that edge without getting nearer to x = 20. The ray below ends at 3 + 3 = 6,
  // short of the edge.
  EXPECT_FALSE(RI::Raycast(kMap, {2, 0, 2}, {20, 0, 2}));
  EXPECT_TRUE(RI::Raycast(kMap, {2, 0, 2}, {3, 0, 3})) << "a ray that ends inside its polygon";
}

// Points no world reaches are refused before Detour turns them into tile
// coordinates; a step too small for any path is refused, not overflowed.
TEST_F(RecastInterfaceTest, QueriesOutsideAnyWorldAreRefused) {
  ASSERT_TRUE(RI::LoadMap(kMap, MapPath("floor_obstacle")));
  const platform::Vector3 far{3e30f, 0, 5};
  EXPECT_FALSE(RI::FindPath(kMap, far, {17, 0, 10}));
  // Here the start is good and the end is bad, so both ends have to be checked; 1e7 is also far
  // smaller than 3e30 and must still count as outside.
  EXPECT_FALSE(RI::FindPath(kMap, {3, 0, 10}, {17, 0, 1e7f}));
  EXPECT_FALSE(RI::Raycast(kMap, {3, 0, 10}, far));
  EXPECT_FALSE(RI::fixposition(kMap, far));
  // Smoothing works on the path found last, so one must exist for the refusal below to be about
  // the step. The ends are 14 m apart, and steps of 1e-30 would need over 1e31 points, beyond any
  // integer count.
  ASSERT_TRUE(RI::FindPath(kMap, {3, 0, 10}, {17, 0, 10}));
  EXPECT_FALSE(RI::Smooth(kMap, 1e-30f, 0));
  // The same path smooths with an ordinary step, which shows that the refusal left it usable.
  EXPECT_TRUE(RI::Smooth(kMap, 0.5f, 0));
}

}  // namespace
}  // namespace RecastNavMap
