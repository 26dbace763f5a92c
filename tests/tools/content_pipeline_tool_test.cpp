// The pipeline command over two versions of the sample content: its summary,
// list, diff and verify, a server tree written afresh, the init reply beside
// it, and bundle list reading the scrambled bundles it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_pipeline/content_tree.h"
#include "support/encoded_image.h"
#include "support/temp_folder.h"
#include "tools/support/run_program.h"
#include "util/file_helper.h"

namespace {

namespace fs = std::filesystem;
using tools_test::HasLineStartingWith;
using tools_test::RunProgram;

const std::string kPipeline = VARDEL_CONTENT_PIPELINE_TOOL;

// Gives the file's bytes unchanged. A file that cannot be opened gives an empty string, so the
// comparison in the test fails and nothing throws.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own temporary folder with newly written sample content in it, so a test may
// change or delete content files freely.
class ContentPipelineTool : public ::testing::Test {
 protected:
  ContentPipelineTool() {
    content_ = temp_.path() + "/content";
    // EXPECT and not ASSERT, because ASSERT returns from the function, which a constructor does
    // not allow.
    EXPECT_EQ(RunProgram(kPipeline, {"sample", content_}).code, 0);
  }

  // Returns the run unchecked, so that a test expecting a refusal can use it too.
  tools_test::Run Build(const std::string& version, const std::string& out) {
    return RunProgram(kPipeline, {"build", "--content", content_, "--version", version, "--server-out", out});
  }

  test_support::TempFolder temp_{"pipeline-tool"};
  std::string content_;
};

TEST_F(ContentPipelineTool, SummaryDiffAndAFreshTree) {
  const std::string v1 = temp_.path() + "/v1", v2 = temp_.path() + "/v2";
  tools_test::Run run = Build("1.0.0.20261201", v1);
  ASSERT_EQ(run.code, 0) << run.output;
  // The expected file count and byte total come from reading the built tree back, so changes to
  // the sample content do not break the check.
  std::vector<content_pipeline::TreeRecord> records;
  std::string error;
  ASSERT_TRUE(content_pipeline::ReadTree(v1, &records, &error)) << error;
  std::int64_t bytes = 0;
  for (const auto& record : records) bytes += record.size;
  EXPECT_TRUE(
      HasLineStartingWith(run.output, "content_pipeline: version 1.0.0.20261201: " + std::to_string(records.size()) +
                                          " files, " + std::to_string(bytes) + " bytes in " + v1))
      << run.output;
  EXPECT_TRUE(HasLineStartingWith(run.output, "content_pipeline: no previous tree there")) << run.output;
  EXPECT_NE(Read(v1 + "/init.json").find("{\"assets_info\": {\"version\": \"1.0.0.20261201\"}}"), std::string::npos);

  // The next version: one text changed, one file gone, one new.
  fs::copy(v1, v2, fs::copy_options::recursive);
  // Edits the content, not the tree: the second build has to find the three differences by
  // comparing with the copy of v1 that already lies in v2.
  std::ofstream(content_ + "/patch/patch_p1.lua.txt") << "-- patch 1, mended\n";
  fs::remove(content_ + "/data/vdm/map1.bytes");
  std::ofstream(content_ + "/data/new.bytes") << "12345";
  // Lies in the output folder but not in the content, so its absence after the build shows that
  // the old tree was cleared.
  std::ofstream(v2 + "/stale.txt") << "from an earlier build";
  run = Build("1.0.0.20261202", v2);
  ASSERT_EQ(run.code, 0) << run.output;
  // To download: the new file and the changed one.
  const std::string patchSize = std::to_string(fs::file_size(v2 + "/patch/patch_p1.lua.txt"));
  // The download total is the 5 bytes of "12345" plus the changed patch file at its size in the
  // new tree; the removed file adds nothing.
  EXPECT_TRUE(HasLineStartingWith(run.output,
                                  "content_pipeline: since the previous tree: 1 added, 1 removed, "
                                  "1 changed, " +
                                      std::to_string(5 + std::stoll(patchSize)) + " bytes to download"))
      << run.output;
  EXPECT_FALSE(fs::exists(v2 + "/stale.txt"));
  EXPECT_FALSE(fs::exists(v2 + "/data/vdm/map1.bytes"));

  run = RunProgram(kPipeline, {"diff", v1, v2});
  ASSERT_EQ(run.code, 0) << run.output;
  // A diff line is a mark, the path, a tab and a size. For the removed file the size can only come
  // from v1.
  EXPECT_TRUE(HasLineStartingWith(run.output, "+ data/new.bytes\t5")) << run.output;
  EXPECT_TRUE(HasLineStartingWith(run.output, "- data/vdm/map1.bytes\t4")) << run.output;
  EXPECT_TRUE(HasLineStartingWith(run.output, "~ patch/patch_p1.lua.txt\t" + patchSize)) << run.output;

  run = RunProgram(kPipeline, {"list", v2});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(HasLineStartingWith(run.output, "5\t827ccb0eea8a706c4c34a16891f84e7b\tdata/new.bytes")) << run.output;
  // One file came and one went, so the count taken from v1 still holds for v2.
  EXPECT_TRUE(HasLineStartingWith(run.output, std::to_string(records.size()) + " files, ")) << run.output;
}

// The counterpart to the stale file above: that folder held an earlier tree and was cleared, while
// this one holds a file and no tree, so the build has to stop with code 1 and leave the file as it
// was.
TEST_F(ContentPipelineTool, RefusesToEmptyAFolderThatIsNoServerTree) {
  const std::string out = temp_.path() + "/home";
  fs::create_directories(out);
  std::ofstream(out + "/notes.txt") << "keep me";
  const tools_test::Run run = Build("1.0.0.20261201", out);
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_TRUE(HasLineStartingWith(run.output, "content_pipeline: refusing to empty --server-out " + out)) << run.output;
  EXPECT_EQ(Read(out + "/notes.txt"), "keep me");
}

TEST_F(ContentPipelineTool, VerifyFindsEveryKindOfDamage) {
  const std::string tree = temp_.path() + "/tree";
  ASSERT_EQ(Build("1.0.0.20261201", tree).code, 0);
  // The undamaged tree has to pass first, so that the failures further down come from the damage.
  tools_test::Run run = RunProgram(kPipeline, {"verify", tree});
  EXPECT_EQ(run.code, 0) << run.output;

  fs::remove(tree + "/data/vdm/map1.bytes");
  // Appending changes the size as well as the content.
  std::ofstream(tree + "/patch/patch_p1.lua.txt", std::ios::app) << "more";
  std::string text = Read(tree + "/ab/game.dll");
  // Flipping one bit keeps the size, so the hash has to reveal the change.
  text[0] = static_cast<char>(text[0] ^ 1);
  std::ofstream(tree + "/ab/game.dll", std::ios::binary) << text;
  // Same size and a record to match, but no bundle inside.
  std::string bundle = Read(tree + "/ab/hero.assetbundle");
  const std::string junk(bundle.size(), 'x');
  std::ofstream(tree + "/ab/hero.assetbundle", std::ios::binary) << junk;
  std::string list = Read(tree + "/unpackServer.json");
  // The lambda returns a string, so ASSERT cannot be used inside it; a missing record gives an
  // empty string and is caught by the check below. Without that check, find("") would return 0 and
  // the new digest would be put in front of the list.
  const std::string oldMd5 = [&] {
    std::vector<content_pipeline::TreeRecord> records;
    std::string error;
    content_pipeline::ReadTree(tree, &records, &error);
    for (const auto& record : records) {
      if (record.path == "ab/hero.assetbundle") return record.md5;
    }
    return std::string();
  }();
  ASSERT_FALSE(oldMd5.empty());
  const std::string junkMd5 = VardelEngine::FileHelper::GetMD5HashHex(junk);
  // Exchanges the digest in the list's text so that size and MD5 both match the junk, which leaves
  // the bundle reader as the one to object. If the list did not contain the old digest, replace
  // would throw out_of_range.
  list.replace(list.find(oldMd5), oldMd5.size(), junkMd5);
  std::ofstream(tree + "/unpackServer.json", std::ios::binary) << list;

  run = RunProgram(kPipeline, {"verify", tree});
  EXPECT_EQ(run.code, 1) << run.output;
  // All four are looked for in one run, so verify must go on after the first bad file. The patch
  // file is matched by its path alone.
  for (const char* line :
       {"content_pipeline: data/vdm/map1.bytes: missing",
        "content_pipeline: patch/patch_p1.lua.txt: ", "content_pipeline: ab/game.dll: its MD5 differs from its record",
        "content_pipeline: ab/hero.assetbundle: not a readable bundle"}) {
    EXPECT_TRUE(HasLineStartingWith(run.output, line)) << line << "\n" << run.output;
  }
}

TEST_F(ContentPipelineTool, BackgroundMustDecodeAndBundleListReadsScrambledBundles) {
  const std::string tree = temp_.path() + "/tree", image = temp_.path() + "/bg.jpg";
  // A real 8 by 8 JPEG, as the build checks that the background can be decoded.
  const auto jpeg = test_support::EncodeImage(8, 8, test_support::ImageFormat::Jpeg);
  std::ofstream(image, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  tools_test::Run run =
      RunProgram(kPipeline, {"build", "--content", content_, "--version", "1.0.0.20261201", "--server-out", tree,
                             "--package-out", temp_.path() + "/package", "--background", image});
  ASSERT_EQ(run.code, 0) << run.output;
  // The background reaches the package byte for byte, not encoded again.
  EXPECT_EQ(Read(temp_.path() + "/package/channelassets/update.jpg"), Read(image));

  // The separate bundle program reads the file straight from the built tree, without being told
  // about the scrambling.
  run = RunProgram(VARDEL_BUNDLE_TOOL, {"list", tree + "/ab/hero.assetbundle"});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(HasLineStartingWith(run.output, "name\thero")) << run.output;
  run = RunProgram(VARDEL_BUNDLE_TOOL, {"extract", tree + "/ab/hero.assetbundle", temp_.path() + "/hero"});
  EXPECT_EQ(run.code, 0) << run.output;
  // Listing shows that the name can be read; comparing an extracted asset shows that its content
  // survives too.
  EXPECT_EQ(Read(temp_.path() + "/hero/first"), "the hero");
}

}  // namespace
