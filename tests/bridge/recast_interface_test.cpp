// RecastInterface against the real RecastNavMesh library and the fixture
// maps (recast_fixture.h), and against a scripted stand-in library.
#include "bridge/recast_interface.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/recast_fixture.h"
#include "bridge/recast_library.h"
#include "bridge/stub/scripted_recast.h"
#include "platform/objects/application.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace RecastNavMap {
namespace {

namespace fs = std::filesystem;
using platform::Vector3;
using RI = RecastInterface;

constexpr int kFloor = 1;
// Ids are chosen by the caller; two distinct ones let both maps be loaded side by side.
constexpr int kIslands = 2;
// The builder's default agent radius plus two cells of rasterising slack.
constexpr float kWallSlack = 0.4f + 2 * 0.2f;

// The comparisons are strict, so a point exactly on a face does not count as inside.
bool InsideObstacle(float x, float z) { return x > 8 && x < 12 && z > 4 && z < 16; }

// A path from the left of the obstacle to its right: the corridor is found,
// the smoothed path runs from the corrected start to the corrected end in
// steps no longer than asked and never enters the obstacle.
TEST_F(RecastInterfaceTest, PathGoesAroundTheObstacle) {
  ASSERT_TRUE(RI::LoadMap(kFloor, MapPath("floor_obstacle")));
  // Both points start 1.5 above the floor so that the height correction has something to do.
  ASSERT_TRUE(RI::FindPath(kFloor, {3, 1.5f, 10}, {17, 1.5f, 10}));
  // Height corrected onto the floor, x and z kept.
  EXPECT_EQ(RI::SPos.x, 3);
  EXPECT_EQ(RI::SPos.z, 10);
  EXPECT_NEAR(RI::SPos.y, 0, 0.2f);
  EXPECT_EQ(RI::EPos.x, 17);
  EXPECT_NEAR(RI::EPos.y, 0, 0.2f);

  // Starts at -1 so that a count the getter failed to write would be noticed.
  int polyCount = -1;
  auto polys = RI::GetPathPoly(kFloor, polyCount);
  ASSERT_TRUE(polys);
  EXPECT_GT(polyCount, 0);
  EXPECT_EQ(polys->size(), static_cast<std::size_t>(polyCount));

  constexpr float kStep = 0.5f;
  // Smooth works on the corridor left by the last FindPath for this id, and GetPathSmooth then
  // reads what Smooth produced, so the order of the three calls matters.
  ASSERT_TRUE(RI::Smooth(kFloor, kStep, 0.1f));
  int count = 0;
  auto points = RI::GetPathSmooth(kFloor, count);
  ASSERT_TRUE(points);
  // Two points alone would be a straight line through the obstacle.
  ASSERT_GE(count, 3);
  ASSERT_EQ(points->size(), 3u * count);
  // Coordinates are packed as x, y, z, so point 2 sits at floats 6, 7 and 8.
  const auto at = [&](int i) { return Vector3{(*points)[3 * i], (*points)[3 * i + 1], (*points)[3 * i + 2]}; };
  EXPECT_LT(Vector3::Distance(at(0), RI::SPos), 0.1f);
  EXPECT_LT(Vector3::Distance(at(count - 1), RI::EPos), 0.1f);
  float length = 0;
  for (int i = 1; i < count; ++i) {
    const Vector3 a = at(i - 1);
    const Vector3 b = at(i);
    length += Vector3::Distance(a, b);
    EXPECT_LE(Vector3::Distance(a, b), kStep + 0.05f) << "between points " << i - 1 << " and " << i;
    EXPECT_NEAR(b.y, 0, 0.2f) << "point " << i << " left the floor";
    // Samples along the segment, not just its ends, so a step that cuts a corner of the obstacle
    // is caught. With steps of about 0.5 the samples lie under 0.03 apart.
    for (float t = 0; t <= 1; t += 0.05f) {
      const Vector3 p = a + (b - a) * t;
      ASSERT_FALSE(InsideObstacle(p.x, p.z)) << "segment " << i << " crosses the obstacle at " << p.x << "," << p.z;
    }
  }
  // The straight line from x 3 to x 17 is 14 long. Going round by the corners at x 8 and 12 takes
  // at least 7.8 + 4 + 7.8 = 19.6, so 14.5 tells the two apart with room to spare.
  EXPECT_GT(length, 14.5f) << "a path that short cannot go around the obstacle";
}

// Rays stop where the mesh ends in front of a wall (the agent radius away
// from its face); a clear ray reaches its end.
TEST_F(RecastInterfaceTest, RaycastStopsAtWalls) {
  ASSERT_TRUE(RI::LoadMap(kFloor, MapPath("floor_obstacle")));
  struct Case {
    const char* name;
    Vector3 from, to;
    std::function<bool(float x, float z)> onWall;
  };
  // kWallSlack comes to 0.8, so the first ray must stop with x between 7.2 and 8, and the second
  // with z between 0.5 and 1.3. The coordinate across the ray must stay where it was.
  const Case cases[] = {
      {"obstacle face at x = 8",
       {3, 0, 10},
       {15, 0, 10},
       [](float x, float z) { return x <= 8 && x >= 8 - kWallSlack && std::abs(z - 10) < 0.01f; }},
      {"outer wall face at z = 0.5",
       {10, 0, 2},
       {10, 0, -5},
       [](float x, float z) { return z >= 0.5f && z <= 0.5f + kWallSlack && std::abs(x - 10) < 0.01f; }},
      {"clear line reaches its end",
       {3, 0, 2},
       {3, 0, 18},
       [](float x, float z) { return std::abs(x - 3) < 0.01f && std::abs(z - 18) < 0.01f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // True means that the cast was carried out, not that a wall was met: the clear line returns
    // true too, with its own end as the hit position.
    ASSERT_TRUE(RI::Raycast(kFloor, c.from, c.to));
    auto hit = RI::getHitPosition(kFloor);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(c.onWall((*hit)[0], (*hit)[2])) << (*hit)[0] << "," << (*hit)[1] << "," << (*hit)[2];
    EXPECT_NEAR((*hit)[1], 0, 0.2f);
  }
}

TEST_F(RecastInterfaceTest, FixpositionPlacesPointsOnTheFloor) {
  ASSERT_TRUE(RI::LoadMap(kFloor, MapPath("floor_obstacle")));
  auto fixed = RI::fixposition(kFloor, {5, 1.5f, 5});
  ASSERT_TRUE(fixed);
  EXPECT_FLOAT_EQ((*fixed)[0], 5);
  EXPECT_NEAR((*fixed)[1], 0, 0.2f);
  EXPECT_FLOAT_EQ((*fixed)[2], 5);
  // The floor ends at 20, so (100, 100) has no mesh around it and the result is empty.
  EXPECT_FALSE(RI::fixposition(kFloor, {100, 0, 100})) << "nothing near: no point";
}

// Detour's answer between disconnected islands is a partial path: success
// with DT_PARTIAL_RESULT, which FindPath reports as true. The path ends at the
// edge of the start island nearest to the goal.
TEST_F(RecastInterfaceTest, IslandsGiveOnlyAPartialPath) {
  ASSERT_TRUE(RI::LoadMap(kIslands, MapPath("islands")));
  // The start is on the island at x 0..8 and the goal on the one at x 12..20.
  ASSERT_TRUE(RI::FindPath(kIslands, {2, 0, 4}, {18, 0, 4}));
  int polyCount = 0;
  ASSERT_TRUE(RI::GetPathPoly(kIslands, polyCount));
  EXPECT_GT(polyCount, 0);
  ASSERT_TRUE(RI::Smooth(kIslands, 0.5f, 0.1f));
  int count = 0;
  auto points = RI::GetPathSmooth(kIslands, count);
  ASSERT_TRUE(points);
  ASSERT_GE(count, 2);
  // x of the last point: with 10 points it is float 27.
  const float lastX = (*points)[3 * (count - 1)];
  EXPECT_LE(lastX, 8) << "the path must stay on island A";
  // The lower bound rules out a path that stays near its start at x 2; the gap up to 8 leaves room
  // for the border the builder keeps free along the edge.
  EXPECT_GT(lastX, 6.5f) << "the path should get as close to the goal as the island allows";
}

// Two maps under two ids: each answers from its own mesh and keeps its own
// last path while the other is queried.
TEST_F(RecastInterfaceTest, TwoMapsLoadedAtOnce) {
  ASSERT_TRUE(RI::LoadMap(kFloor, MapPath("floor_obstacle")));
  ASSERT_TRUE(RI::LoadMap(kIslands, MapPath("islands")));
  // The two values are the extents along x and z.
  EXPECT_EQ(RI::getWitdhHeigth(kFloor), (std::array<float, 2>{20, 20}));
  EXPECT_EQ(RI::getWitdhHeigth(kIslands), (std::array<float, 2>{20, 8}));
  EXPECT_EQ(RI::getOrigPos(kFloor), (std::array<float, 3>{0, 0, 0}));

  ASSERT_TRUE(RI::FindPath(kFloor, {3, 0, 10}, {17, 0, 10}));
  ASSERT_TRUE(RI::Smooth(kFloor, 0.5f, 0.1f));
  ASSERT_TRUE(RI::FindPath(kIslands, {1, 0, 1}, {7, 0, 7}));
  ASSERT_TRUE(RI::Smooth(kIslands, 0.5f, 0.1f));

  // Both paths are read only after both have been smoothed. If the maps shared one result, the
  // floor path would end at the islands' x of 7 and not at 17.
  int floorCount = 0;
  int islandCount = 0;
  auto floorPath = RI::GetPathSmooth(kFloor, floorCount);
  auto islandPath = RI::GetPathSmooth(kIslands, islandCount);
  ASSERT_TRUE(floorPath && islandPath);
  ASSERT_GT(floorCount, 0);
  ASSERT_GT(islandCount, 0);
  EXPECT_NEAR(floorPath->at(3 * (floorCount - 1)), 17, 0.1f);
  EXPECT_NEAR(islandPath->at(3 * (islandCount - 1)), 7, 0.1f);
}

// Loading over a loaded id replaces its map; a failed load keeps the old one.
TEST_F(RecastInterfaceTest, LoadOverALoadedIdReplacesItsMap) {
  // The extents show which map is in place: 20 by 8 for the islands, 20 by 20 for the floor.
  ASSERT_TRUE(RI::LoadMap(kFloor, MapPath("islands")));
  ASSERT_TRUE(RI::LoadMap(kFloor, MapPath("floor_obstacle")));
  EXPECT_EQ(RI::getWitdhHeigth(kFloor), (std::array<float, 2>{20, 20}));
  EXPECT_FALSE(RI::LoadMap(kFloor, "/nonexistent/none.navmap"));
  EXPECT_EQ(RI::getWitdhHeigth(kFloor), (std::array<float, 2>{20, 20}));
}

TEST_F(RecastInterfaceTest, FreedIdAnswersFailureUntilReused) {
  ASSERT_TRUE(RI::LoadMap(kFloor, MapPath("floor_obstacle")));
  // Freeing succeeds once; a second call finds nothing under the id and returns false.
  ASSERT_TRUE(RI::FreeMap(kFloor));
  {
    test_support::ScopedLogCapture log;
    EXPECT_FALSE(RI::FreeMap(kFloor));
    EXPECT_FALSE(RI::FindPath(kFloor, {3, 0, 10}, {17, 0, 10}));
    EXPECT_FALSE(RI::getOrigPos(kFloor));
    EXPECT_TRUE(log.Contains("no map loaded under id 1"));
  }
  ASSERT_TRUE(RI::LoadMap(kFloor, MapPath("islands")));
  EXPECT_EQ(RI::getWitdhHeigth(kFloor), (std::array<float, 2>{20, 8}));
  // Both points lie on the first island, so a complete path exists on the new map.
  EXPECT_TRUE(RI::FindPath(kFloor, {1, 0, 1}, {7, 0, 7}));
}

// Every operation on an id nothing is loaded under fails without a crash;
// the library says why through the message callback.
TEST_F(RecastInterfaceTest, UnknownIdAnswersFailure) {
  constexpr int kUnknown = 99;
  test_support::ScopedLogCapture log;
  EXPECT_FALSE(RI::FindPath(kUnknown, {1, 0, 1}, {2, 0, 2}));
  // SPos is static and holds the start as it was given when there is no corrected point to replace
  // it.
  EXPECT_EQ(RI::SPos, (Vector3{1, 0, 1})) << "no correction without a map";
  EXPECT_FALSE(RI::Raycast(kUnknown, {1, 0, 1}, {2, 0, 2}));
  EXPECT_FALSE(RI::Smooth(kUnknown, 0.5f, 0.1f));
  EXPECT_FALSE(RI::fixposition(kUnknown, {1, 0, 1}));
  EXPECT_FALSE(RI::getHitPosition(kUnknown));
  EXPECT_FALSE(RI::getOrigPos(kUnknown));
  EXPECT_FALSE(RI::getWitdhHeigth(kUnknown));
  int polyCount = -1;
  EXPECT_FALSE(RI::GetPathPoly(kUnknown, polyCount));
  // The count is written on failure as well: it goes from -1 to 0.
  EXPECT_EQ(polyCount, 0);
  EXPECT_EQ(log.Count("错误:"), 0u) << "a null path pointer alone is not an error";
  int smoothCount = -1;
  EXPECT_FALSE(RI::GetPathSmooth(kUnknown, smoothCount));
  EXPECT_EQ(smoothCount, 0);
  // GetPathSmooth treats the null pointer as an error and logs one line, where GetPathPoly above
  // stayed silent.
  EXPECT_EQ(log.Count("错误:"), 1u);
  // This text comes from the library itself, through the message callback that the fixture
  // installed.
  EXPECT_TRUE(log.Contains("recast_findpath: no map loaded under id 99"));
}

// An exception inside an export (here from the message callback, which
// every failure calls) never unwinds into its caller: the export answers
// its failure value.
TEST_F(RecastInterfaceTest, AnExceptionInsideAnExportAnswersFailure) {
  using Message = void (*)(const char*);
  RecastLibrary library("RecastNavMesh");
  library.Get<std::intptr_t (*)(Message)>(RecastLibrary::Export::SetMessageCallBack)(
      [](const char* message) { throw std::runtime_error(message); });
  constexpr int kUnknown = 98;
  EXPECT_FALSE(RI::LoadMap(kUnknown, "/nonexistent/map.navmap"));
  EXPECT_FALSE(library.Get<std::int32_t (*)(std::int32_t)>(RecastLibrary::Export::FreeMap)(kUnknown));
  EXPECT_FALSE(RI::FindPath(kUnknown, {1, 0, 1}, {2, 0, 2}));
  EXPECT_FALSE(RI::Raycast(kUnknown, {1, 0, 1}, {2, 0, 2}));
  EXPECT_FALSE(RI::Smooth(kUnknown, 0.5f, 0.1f));
  EXPECT_FALSE(RI::fixposition(kUnknown, {1, 0, 1}));
  EXPECT_FALSE(RI::getOrigPos(kUnknown));
  int count = -1;
  EXPECT_FALSE(RI::GetPathSmooth(kUnknown, count));
  EXPECT_EQ(count, 0);
  RI::SetMessageCallBack();
}

TEST_F(RecastInterfaceTest, NoPathYetGivesEmptyResults) {
  ASSERT_TRUE(RI::LoadMap(kFloor, MapPath("floor_obstacle")));
  test_support::ScopedLogCapture log;
  int polyCount = -1;
  int smoothCount = -1;
  // A loaded map without a path gives a vector that is present but empty, which callers can tell
  // from the null result for an unknown id. The hit position has no such empty form and is null.
  EXPECT_EQ(RI::GetPathPoly(kFloor, polyCount), std::vector<std::int32_t>{});
  EXPECT_EQ(polyCount, 0);
  EXPECT_EQ(RI::GetPathSmooth(kFloor, smoothCount), std::vector<float>{});
  EXPECT_EQ(smoothCount, 0);
  EXPECT_FALSE(RI::Smooth(kFloor, 0.5f, 0.1f)) << "nothing to smooth";
  EXPECT_FALSE(RI::getHitPosition(kFloor)) << "no ray cast yet";
  EXPECT_EQ(log.Count("错误:"), 0u);
}

TEST_F(RecastInterfaceTest, SmoothRefusesBadStepOrSlop) {
  ASSERT_TRUE(RI::LoadMap(kFloor, MapPath("floor_obstacle")));
  ASSERT_TRUE(RI::FindPath(kFloor, {3, 0, 10}, {17, 0, 10}));
  EXPECT_FALSE(RI::Smooth(kFloor, 0, 0.1f));
  // Every ordering comparison with NaN is false, so a check written as `step <= 0` would let it
  // through.
  EXPECT_FALSE(RI::Smooth(kFloor, NAN, 0.1f));
  EXPECT_FALSE(RI::Smooth(kFloor, 0.5f, -1));
  // Zero is the lowest slop accepted, while a zero step is refused. The earlier refusals leave the
  // found path usable.
  EXPECT_TRUE(RI::Smooth(kFloor, 0.5f, 0));
}

TEST_F(RecastInterfaceTest, EmptyPathNeverReachesTheLibrary) {
  test_support::ScopedLogCapture log;
  EXPECT_FALSE(RI::LoadMap(3, ""));
  // The missing file below does produce a recast_loadmap message, so its absence here shows that
  // the empty path was turned down before the library was called.
  EXPECT_FALSE(log.Contains("recast_loadmap"));
  EXPECT_FALSE(RI::LoadMap(3, "/nonexistent/none.navmap"));
  EXPECT_TRUE(log.Contains("recast_loadmap: map 3: file missing"));
}

// Without the library file every call fails with an error naming it; the
// getters that catch turn it into their error line and null.
TEST_F(RecastInterfaceTest, MissingLibraryIsALoggedFailure) {
  test_support::TempFolder empty;
  // The fixture has already run Init with the real library, so the change of folder has to make
  // later calls look for the file again. TearDown restores the default folder before it calls
  // Finish.
  RI::SetLibraryFolder(empty.path());
  test_support::ScopedLogCapture log;
  try {
    RI::RecastHello();
    ADD_FAILURE() << "expected a binding error";
  } catch (const NativeBindingError& e) {
    EXPECT_NE(std::string(e.what()).find("RecastNavMesh"), std::string::npos) << e.what();
  }
  // FindPath lets the binding error out to its caller, while the getters below catch it and return
  // an empty result.
  EXPECT_THROW(RI::FindPath(kFloor, {1, 0, 1}, {2, 0, 2}), NativeBindingError);
  EXPECT_FALSE(RI::getOrigPos(kFloor));
  EXPECT_TRUE(
      log.Contains("错误:RecstInterface getOrigPos Exception! - Unable to load native library 'RecastNavMesh'"));
  EXPECT_FALSE(RI::getHitPosition(kFloor));
  EXPECT_TRUE(log.Contains("错误:RecstInterface getHitPosition Exception! - "));
  EXPECT_FALSE(RI::getWitdhHeigth(kFloor));
  // getWitdhHeigth logs the bare message, without the method name that the two getters above put
  // in front.
  EXPECT_TRUE(log.Contains("错误:Unable to load native library 'RecastNavMesh'"));
  EXPECT_FALSE(RI::fixposition(kFloor, {1, 0, 1}));
}

// No folder of its own: the library comes from the app's native library
// folder, as the device configures it.
TEST_F(RecastInterfaceTest, WithoutAFolderTheAppsNativeLibraryFolderIsUsed) {
  test_support::TempFolder libs;
  const platform::ApplicationConfig saved = platform::Application::config();
  platform::ApplicationConfig config = saved;
  config.nativeLibraryPath = libs.path();
  platform::Application::Configure(config);
  RI::SetLibraryFolder("");
  EXPECT_EQ(RI::LibraryFolder(), libs.path());
  std::string error;
  {
    test_support::ScopedLogCapture log;
    try {
      RI::RecastHello();
    } catch (const NativeBindingError& e) {
      error = e.what();
    }
  }
  platform::Application::Configure(saved);
  RI::SetLibraryFolder("");
  EXPECT_NE(error.find(libs.path() + "/libRecastNavMesh.so"), std::string::npos) << error;
  EXPECT_TRUE(RI::RecastHello());
}

TEST_F(RecastInterfaceTest, MissingExportIsALoggedFailure) {
  // A real shared library under the expected name that lacks the exports:
  // zlib, wherever this process loaded it from (its version text lies in its
  // own image). Copied by plain reads, not linked: under an emulator the
  // loaded path lies inside the target's sysroot, which only opens see.
  Dl_info zlib{};
  ASSERT_NE(::dladdr(::zlibVersion(), &zlib), 0);
  ASSERT_NE(zlib.dli_fname, nullptr);
  test_support::TempFolder folder;
  {
    std::ifstream in(zlib.dli_fname, std::ios::binary);
    ASSERT_TRUE(in) << zlib.dli_fname;
    std::ofstream(fs::path(folder.path()) / "libRecastNavMesh.so", std::ios::binary) << in.rdbuf();
  }
  RI::SetLibraryFolder(folder.path());
  test_support::ScopedLogCapture log;
  EXPECT_THROW(RI::Init(), NativeBindingError);
  EXPECT_TRUE(log.Contains("Unable to find entry point 'recast_init' in native library 'RecastNavMesh'"));
}

// Against the scripted stand-in library: the status words and null results
// a real mesh never gives.
class ScriptedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RI::SetLibraryFolder(VARDEL_RECAST_STUB_DIR);
    const std::string path = std::string(VARDEL_RECAST_STUB_DIR) + "/libRecastNavMesh.so";
    // Opening a library file that is already loaded gives the same instance, so the script reached
    // through this handle is the one that RecastInterface's calls will read. RTLD_LOCAL keeps its
    // exports from standing in for those of other libraries.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << ::dlerror();
    auto scriptFn = reinterpret_cast<ScriptFn>(::dlsym(handle_, "recaststub_script"));
    ASSERT_NE(scriptFn, nullptr);
    // The script lives inside the library and can outlast one test, so it is set back to its
    // defaults here.
    script_ = scriptFn();
    *script_ = ScriptedRecast{};
  }
  void TearDown() override {
    RI::SetLibraryFolder("");
    // googletest runs TearDown even when an assertion in SetUp failed, so the handle may still be
    // null.
    if (handle_) ::dlclose(handle_);
  }
  void* handle_ = nullptr;
  ScriptedRecast* script_ = nullptr;
};

TEST_F(ScriptedLibraryTest, StatusWordsGiveTrueOrFalse) {
  constexpr int kMap = 7;
  // Compared with its map id, so it has to match the id used for the calls.
  const std::string inProgressLine = "错误:Recast寻路 Error：寻路尚未结束! - MapId:7";
  struct Case {
    std::uint32_t status;
    bool found, hit, inProgressLogged;
  };
  // The top three bits are Detour's failure (0x80000000), success (0x40000000) and in progress
  // (0x20000000); the low bits hold details. Thus 0x60000000 is success plus in progress and
  // counts as not found, while 0xA0000000 is failure plus in progress and is not logged as
  // unfinished.
  const Case cases[] = {
      {0x40000000u, true, true, false},   {0x40000040u, true, true, false},  // success with a partial result
      {0x60000000u, false, false, true},                                     // success and in progress
      {0x20000000u, false, false, true},  {0x80000008u, false, false, false},
      {0xA0000000u, false, false, false},  // failure wins over in progress
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // The script stores the word as a signed number; the cast keeps the bits, so 0x80000008
    // becomes negative.
    script_->status = static_cast<std::int32_t>(c.status);
    test_support::ScopedLogCapture log;
    EXPECT_EQ(RI::FindPath(kMap, {1, 2, 3}, {4, 5, 6}), c.found);
    EXPECT_EQ(log.Count("错误:"), 0u) << "FindPath logs nothing";
    EXPECT_EQ(RI::SPos, (Vector3{1, 2, 3})) << "no placed point: the point as given";
    EXPECT_EQ(RI::Raycast(kMap, {1, 2, 3}, {4, 5, 6}), c.hit);
    // Raycast writes the unfinished line, which FindPath does not, although both return false for
    // such a status.
    EXPECT_EQ(log.Contains(inProgressLine), c.inProgressLogged);
    EXPECT_EQ(log.Count("错误:"), c.inProgressLogged ? 1u : 0u);
  }
}

TEST_F(ScriptedLibraryTest, PathGettersFollowTheLibrarysCountsAndPointers) {
  test_support::ScopedLogCapture log;
  int count = -1;
  // A count of 5 together with a null pointer: the getter returns null, passes the 5 on and logs
  // nothing.
  script_->polyCount = 5;
  script_->polyNull = true;
  EXPECT_FALSE(RI::GetPathPoly(1, count));
  EXPECT_EQ(count, 5) << "a null path keeps the library's count";
  EXPECT_EQ(log.Count("错误:"), 0u);

  script_->polyNull = false;
  script_->polyCount = 3;
  EXPECT_EQ(RI::GetPathPoly(1, count), (std::vector<std::int32_t>{11, 12, 13}));
  EXPECT_EQ(count, 3);
  // A negative count cannot size a vector, so it is an error: null result, count 0 and one log
  // line.
  script_->polyCount = -1;
  EXPECT_FALSE(RI::GetPathPoly(1, count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(log.Count("错误:"), 1u);

  // Zero points is a valid answer and gives an empty vector, not null.
  script_->smoothCount = 0;
  EXPECT_EQ(RI::GetPathSmooth(1, count), std::vector<float>{});
  EXPECT_EQ(count, 0);
  script_->smoothCount = 2;
  // Two points are six floats, and the count stays in points.
  EXPECT_EQ(RI::GetPathSmooth(1, count), (std::vector<float>{1, 0, 1, 2, 0, 2}));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(log.Count("错误:"), 1u);
  // smoothCount is still 2 here. Unlike the polygon getter, this one sets the count to 0 for a
  // null pointer and logs an error.
  script_->smoothNull = true;
  count = -1;
  EXPECT_FALSE(RI::GetPathSmooth(1, count));
  EXPECT_EQ(count, 0);
  script_->smoothNull = false;
  script_->smoothCount = -4;
  EXPECT_FALSE(RI::GetPathSmooth(1, count));
  EXPECT_EQ(count, 0);
  // The running total: one for the negative polygon count, one for the null smooth path and one
  // for the negative smooth count.
  EXPECT_EQ(log.Count("错误:"), 3u);

  EXPECT_FALSE(RI::RecastHello()) << "a null text gives null";
  EXPECT_FALSE(RI::getHitPosition(1));
  EXPECT_FALSE(RI::getOrigPos(1));
  EXPECT_FALSE(RI::getWitdhHeigth(1));
  EXPECT_EQ(log.Count("错误:"), 3u) << "null points are no error";
}

TEST_F(ScriptedLibraryTest, EmptyMapPathMakesNoLibraryCall) {
  EXPECT_FALSE(RI::LoadMap(2, ""));
  // The library's own counter proves that no call was made, where the test on the real library can
  // judge only by the log.
  EXPECT_EQ(script_->loadmapCalls, 0);
  EXPECT_TRUE(RI::LoadMap(2, "any.navmap"));
  EXPECT_EQ(script_->loadmapCalls, 1);
}

TEST(RecastStatusTest, HelpersReadTheStatusWord) {
  using S = RI::dtStatus;
  struct Case {
    std::uint32_t word;
    bool succeed, failed, inProgress, partial;
  };
  // Each helper looks at its own bit, so 0x60000000 is both succeeded and in progress. The zero
  // word is neither succeeded nor failed, so "not failed" must not be read as success.
  const Case cases[] = {
      {0x40000000u, true, false, false, false},  {0x40000040u, true, false, false, true},
      {0x60000000u, true, false, true, false},   {0x80000008u, false, true, false, false},
      {0x00000000u, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const auto s = static_cast<S>(c.word);
    EXPECT_EQ(RI::dtStatusSucceed(s), c.succeed);
    EXPECT_EQ(RI::dtStatusFailed(s), c.failed);
    EXPECT_EQ(RI::dtStatusInProgress(s), c.inProgress);
    EXPECT_EQ(RI::dtStatusDetail(s, RI::DT_PARTIAL_RESULT), c.partial);
  }
  // Details can be read from a failed word too: 0x80000008 is the failure bit plus the
  // invalid-parameter bit, 8.
  EXPECT_TRUE(RI::dtStatusDetail(static_cast<S>(0x80000008u), RI::DT_INVALID_PARAM));
}

TEST_F(RecastInterfaceTest, HelloNamesTheLibrary) {
  // The real library returns a text here; the scripted one returns null, which gives an empty
  // result.
  auto hello = RI::RecastHello();
  ASSERT_TRUE(hello);
  EXPECT_NE(hello->find("RecastNavMesh"), std::string::npos);
}

}  // namespace
}  // namespace RecastNavMap
