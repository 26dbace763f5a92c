// The pipeline's patches: made from earlier server trees, listed in the
// record's own member, read back by the patch reader and skipped by the
// manifest reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "content_pipeline/content_pipeline.h"
#include "support/temp_folder.h"
#include "update/manifest_format.h"
#include "update/patch_offers.h"
#include "util/file_helper.h"

namespace {

using VardelEngine::FileHelper;

// Small server trees are built one after another in a temporary folder, each given the earlier
// ones to make patches from. The update list of the newest tree is then read twice, once for its
// patch offers and once for its plain records, and both are compared with the bytes on disk. The
// order of the builds matters, since it decides which trees count as previous. The last test needs
// no tree and feeds hand-written lists straight to the two readers.
std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, so callers can name nested paths. The stream is a temporary,
// closed at the end of the statement, so the file is complete before the pipeline reads it.
void Write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The same seed gives the same bytes on every run, and different seeds give unrelated ones. Random
// bytes hardly compress, so a patch can only be small by reusing the old file.
std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class PatchPipelineTest : public ::testing::Test {
 protected:
  // Builds `version` from the files given, with the trees built before as previous ones.
  void Build(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files) {
    // Each version has its own content folder, so a file left out of `files` is really absent and
    // not carried over from an earlier build.
    const std::string content = temp_.path() + "/content-" + version;
    for (const auto& [path, bytes] : files) Write(content + "/" + path, bytes);
    content_pipeline::Options options;
    options.contentFolder = content;
    options.version = version;
    options.serverOut = Tree(version);
    options.previousTrees = previous_;
    std::string error;
    ASSERT_TRUE(content_pipeline::Build(options, nullptr, &error)) << error;
    // Added only after the build, so a tree is never its own predecessor, and at the front, so the
    // newest comes first: after versions 1 and 2 the list is server-2, server-1.
    previous_.insert(previous_.begin(), options.serverOut);
  }
  std::string Tree(const std::string& version) const { return temp_.path() + "/server-" + version; }

  test_support::TempFolder temp_{"patch-pipeline-test"};
  std::vector<std::string> previous_;
};

TEST_F(PatchPipelineTest, ChangedFilesGetPatchesOnlyWhenTheyAreSmall) {
  const std::string big = Noise(200000, 1);
  std::string bigChanged = big;
  // Three stretches of 64 bytes change, 192 of 200000, and the length stays the same. The offset
  // doubles as the seed, which gives each stretch its own bytes.
  for (std::size_t at : {1000u, 90000u, 150000u}) bigChanged.replace(at, 64, Noise(64, at));
  const std::string same = Noise(5000, 2);
  Build("1", {{"ab/big.bin", big}, {"ab/same.bin", same}, {"ab/rewritten.bin", Noise(5000, 3)}});
  Build("2", {{"ab/big.bin", bigChanged},
              {"ab/same.bin", same},
              {"ab/rewritten.bin", Noise(5000, 4)},
              {"ab/new.bin", Noise(5000, 5)}});
  const std::string list = Read(Tree("2") + "/unpackServer.json");
  const VardelEngine::PatchOffers offers = VardelEngine::ReadPatchOffers(list);

  const auto& patches = offers.For("ab/big.bin");
  ASSERT_EQ(patches.size(), 1u);
  // An offer names its base by the MD5 of the old bytes, not by a version number.
  EXPECT_EQ(patches[0].base, FileHelper::GetMD5HashHex(big));
  EXPECT_EQ(patches[0].path, "ab/big.bin." + FileHelper::GetMD5HashHex(big) + ".patch");
  const std::string patch = Read(Tree("2") + "/" + patches[0].path);
  EXPECT_EQ(static_cast<std::size_t>(patches[0].size), patch.size());
  // This is the hash of the patch file itself; the hash of the finished file is in the record's m,
  // checked further down.
  EXPECT_EQ(patches[0].md5, FileHelper::GetMD5HashHex(patch));
  // The limit is 200000 / 20 = 10000 bytes, far below the full file yet roomy for 192 changed
  // bytes.
  EXPECT_LT(patch.size(), bigChanged.size() / 20);
  // Unchanged, new, and changed throughout (the patch would be no smaller).
  for (const char* p : {"ab/same.bin", "ab/new.bin", "ab/rewritten.bin"}) EXPECT_TRUE(offers.For(p).empty()) << p;
  // Counts the files on disk as well, since a patch that was written but not listed would not show
  // in the offers.
  int patchFiles = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Tree("2"))) {
    patchFiles += entry.path().extension() == ".patch";
  }
  EXPECT_EQ(patchFiles, 1);

  // The records read as they would without the member.
  auto records = VardelEngine::ParseAssetsUpdateFileJson(list);
  ASSERT_TRUE(records.has_value());
  // One record for each content file: the patch adds none of its own.
  EXPECT_EQ(records->Count(), 4u);
  const VardelEngine::ManifestEntry* entry = records->Find("ab/big.bin");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->m, FileHelper::GetMD5HashHex(bigChanged));
  EXPECT_EQ(entry->s, static_cast<std::int32_t>(bigChanged.size()));
  EXPECT_EQ(entry->f, 1);
}

// Both patches lead straight to v3, one from v2 (100 bytes replaced) and one from v1 (200 bytes),
// so a client two versions behind needs no chain of patches.
TEST_F(PatchPipelineTest, EachPreviousVersionGetsItsOwnPatch) {
  const std::string v1 = Noise(100000, 7);
  std::string v2 = v1;
  v2.replace(500, 100, Noise(100, 8));
  std::string v3 = v2;
  v3.replace(70000, 100, Noise(100, 9));
  Build("1", {{"ab/f.bin", v1}});
  Build("2", {{"ab/f.bin", v2}});
  Build("3", {{"ab/f.bin", v3}});
  const auto offers = VardelEngine::ReadPatchOffers(Read(Tree("3") + "/unpackServer.json"));
  const auto& patches = offers.For("ab/f.bin");
  ASSERT_EQ(patches.size(), 2u);
  // The latest tree first.
  EXPECT_EQ(patches[0].base, FileHelper::GetMD5HashHex(v2));
  EXPECT_EQ(patches[1].base, FileHelper::GetMD5HashHex(v1));
}

TEST_F(PatchPipelineTest, APreviousTreeWithoutAListIsAClearError) {
  Write(temp_.path() + "/content/ab/a.bin", "a");
  content_pipeline::Options options;
  options.contentFolder = temp_.path() + "/content";
  options.version = "2";
  options.serverOut = temp_.path() + "/out";
  // This folder is never created. The build must fail and say why, not go on without patches.
  options.previousTrees = {temp_.path() + "/missing"};
  std::string error;
  EXPECT_FALSE(content_pipeline::Build(options, nullptr, &error));
  EXPECT_NE(error.find("no update list"), std::string::npos) << error;
}

TEST(PatchOffersTest, OnlyCheckableOffersAreTaken) {
  // Only the form counts here: 32 hexadecimal digits, not the hash of any real bytes.
  const std::string md5(32, 'a');
  const std::string other(32, 'b');
  struct Case {
    const char* name;
    std::string patches;
    std::size_t taken;
  };
  // The second to fifth rows each spoil one member of the good offer, so a count of 0 can be put
  // down to that member. The last two spoil the shape of the whole list.
  const Case cases[] = {
      {"good", R"([{"b":")" + md5 + R"(","p":"ab/a.patch","s":10,"m":")" + other + R"("}])", 1},
      {"path leaves the tree", R"([{"b":")" + md5 + R"(","p":"../a.patch","s":10,"m":")" + other + R"("}])", 0},
      {"no size", R"([{"b":")" + md5 + R"(","p":"ab/a.patch","m":")" + other + R"("}])", 0},
      {"negative size", R"([{"b":")" + md5 + R"(","p":"ab/a.patch","s":-1,"m":")" + other + R"("}])", 0},
      {"base not an md5", R"([{"b":"abc","p":"ab/a.patch","s":10,"m":")" + other + R"("}])", 0},
      {"not an array", R"({"b":")" + md5 + R"("})", 0},
      {"items not objects", R"([1,"x",null])", 0},
  };
  for (const Case& c : cases) {
    const std::string list = R"([{"n":"a","m":"x","p":"ab/a.bin","a":"","f":1,"s":20,"patches":)" + c.patches + "}]";
    EXPECT_EQ(VardelEngine::ReadPatchOffers(list).For("ab/a.bin").size(), c.taken) << c.name;
    // The records themselves read whatever the member holds.
    auto records = VardelEngine::ParseAssetsUpdateFileJson(list);
    ASSERT_TRUE(records.has_value()) << c.name;
    EXPECT_NE(records->Find("ab/a.bin"), nullptr) << c.name;
  }
  // The text contains the quoted member name but is not JSON, so finding that name must not be
  // enough; the result is an empty set of offers.
  EXPECT_TRUE(VardelEngine::ReadPatchOffers("not json \"patches\"").Empty());
}

}  // namespace
