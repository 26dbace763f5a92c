// AtomicWriteFile in real temporary folders: long names, writes killed
// half-way (in a child process) and the file-size limit.
#include "platform/files/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/objects/player.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

std::string Slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Lowers the file-size limit of this (child) process to `bytes`.
void LimitFileSize(rlim_t bytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// The children are forked ("fast" death tests), so they write into this
// test's folder.
class AtomicFileTest : public ::testing::Test {
 protected:
  test_support::TempFolder folder_{"atomic-file"};
};

TEST_F(AtomicFileTest, ALegalLongNameIsWritten) {
  const std::string target = folder_.path() + "/" + std::string(250, 'n');
  std::string error;
  ASSERT_TRUE(AtomicWriteFile(target, "new bytes", &error)) << error;
  ASSERT_TRUE(AtomicWriteFile(target, "newer bytes", &error)) << error;
  EXPECT_EQ(Slurp(target), "newer bytes");
  EXPECT_EQ(Names(folder_.path()).size(), 1u);
}

TEST_F(AtomicFileTest, TemporaryNamesAreRecognised) {
  const struct {
    const char* name;
    bool temporary;
  } cases[] = {
      {".vardel-tmp-0a1b2c3d-00000001", true}, {".vardel-tmp-ffffffff-0", true}, {".vardel-tmp-", false},
      {".vardel-tmp-0a1b2c3d", false},         {".vardel-tmp-0a1b2c3d-", false}, {".vardel-tmp-XYZ-01", false},
      {"manifest.json.tmp1234_5", false},      {"manifest.json", false},         {"x.vardel-tmp-0a-01", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAtomicTempName(c.name), c.temporary) << c.name;
}

// Without the signal ignored, a write past the limit kills the writer, as a
// kill would: its temporary file stays behind, the target keeps its bytes,
// and a sweep of another process removes the leftover.
TEST_F(AtomicFileTest, AKilledWriteLeavesATemporaryThatASweepRemoves) {
  const std::string target = folder_.path() + "/deep/state.json";
  ASSERT_TRUE(AtomicWriteFile(target, "old"));
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);
        LimitFileSize(4096);
        AtomicWriteFile(target, std::string(64 * 1024, 'n'));
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(Slurp(target), "old");
  std::vector<std::string> leftovers;
  for (const std::string& name : Names(folder_.path() + "/deep")) {
    if (name != "state.json") leftovers.push_back(name);
  }
  ASSERT_EQ(leftovers.size(), 1u);
  EXPECT_TRUE(IsAtomicTempName(leftovers[0])) << leftovers[0];
  EXPECT_LE(leftovers[0].size(), 40u);

  std::ofstream(folder_.path() + "/keep.txt") << "not ours";
  EXPECT_EQ(RemoveStaleAtomicTemps(folder_.path()), 1u);
  EXPECT_EQ(Names(folder_.path() + "/deep"), std::vector<std::string>{"state.json"});
  EXPECT_TRUE(fs::exists(folder_.path() + "/keep.txt"));
  EXPECT_EQ(RemoveStaleAtomicTemps(folder_.path() + "/missing"), 0u);
}

// A running player ignores the signal, so the same write fails with EFBIG,
// is reported, and leaves neither a new file nor a temporary one.
TEST_F(AtomicFileTest, UnderAPlayerAWritePastTheFileSizeLimitFails) {
  const std::string target = folder_.path() + "/state.json";
  ASSERT_TRUE(AtomicWriteFile(target, "old"));
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);
        Player player;
        LimitFileSize(4096);
        std::string error;
        const bool written = AtomicWriteFile(target, std::string(64 * 1024, 'n'), &error);
        std::exit(!written && error.find("File too large") != std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Slurp(target), "old");
  EXPECT_EQ(Names(folder_.path()), std::vector<std::string>{"state.json"});
}

}  // namespace
}  // namespace platform
