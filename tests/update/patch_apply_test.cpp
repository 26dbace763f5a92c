// The patch applier against real files: a good patch rebuilds the file, and
// every damaged or crafted patch is refused with its temporary file gone and
// the reference untouched.
#include "update/patch_apply.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "content_pipeline/patch_maker.h"
#include "platform/files/atomic_file.h"
#include "support/temp_folder.h"
#include "util/file_helper.h"

namespace {

using VardelEngine::PatchApply;

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string Patch(const std::string& reference, const std::string& target) {
  std::string error;
  const std::vector<std::uint8_t> patch = content_pipeline::MakePatch(reference, target, &error);
  EXPECT_TRUE(error.empty()) << error;
  return std::string(patch.begin(), patch.end());
}

// Runs an apply to its end; the error, or "" with the output committed.
std::string Apply(const std::string& reference, const std::string& patch, const std::string& target, std::int64_t size,
                  std::string* md5) {
  std::string error;
  std::unique_ptr<PatchApply> apply = PatchApply::Start(reference, patch, target, size, &error);
  if (!apply) return error;
  while (!apply->Step()) {
  }
  if (apply->error()) return *apply->error();
  *md5 = apply->md5();
  const std::unique_ptr<platform::AtomicFile> file = apply->TakeFile();
  if (!file || !file->Commit(&error)) return "no commit: " + error;
  return {};
}

TEST(PatchApplyTest, PatchesAreAppliedOrRefusedWithoutALeftover) {
  test_support::TempFolder temp("patch-apply-test");
  // Larger than a step, so a patch takes several.
  const std::string reference = Noise(6 << 20, 1);
  std::string target = reference;
  target.replace(100, 5000, Noise(5000, 2));
  target.append(Noise(5 << 20, 3));  // new bytes: a patch of more than one step
  const std::string good = Patch(reference, target);
  ASSERT_GT(good.size(), PatchApply::kStepBytes);
  std::string corrupt = good;
  corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
  // A frame that names the right size but a window of 2 GiB: magic, header
  // flags (4-byte size, windowed), window descriptor 2^(10+21), size.
  std::string hugeWindow("\x28\xB5\x2F\xFD\x80\xA8", 6);
  for (int shift = 0; shift < 32; shift += 8) hugeWindow += static_cast<char>((target.size() >> shift) & 0xFF);
  hugeWindow += good.substr(good.size() / 2);
  struct Case {
    const char* name;
    std::string patch;
    std::int64_t size;
    bool applies;
  };
  const Case cases[] = {
      {"good", good, static_cast<std::int64_t>(target.size()), true},
      {"truncated", good.substr(0, good.size() - 100), static_cast<std::int64_t>(target.size()), false},
      {"corrupt", corrupt, static_cast<std::int64_t>(target.size()), false},
      {"trailing bytes", good + "tail", static_cast<std::int64_t>(target.size()), false},
      {"another size", good, static_cast<std::int64_t>(target.size()) - 1, false},
      {"not a frame", "plain text, no patch", static_cast<std::int64_t>(target.size()), false},
      {"empty", "", static_cast<std::int64_t>(target.size()), false},
      {"huge window", hugeWindow, static_cast<std::int64_t>(target.size()), false},
  };
  for (const Case& c : cases) {
    const std::string folder = temp.path() + "/" + c.name;
    std::filesystem::create_directories(folder);
    Write(folder + "/reference", reference);
    Write(folder + "/patch", c.patch);
    Write(folder + "/target", "old bytes");
    std::string md5;
    const std::string error = Apply(folder + "/reference", folder + "/patch", folder + "/target", c.size, &md5);
    EXPECT_EQ(error.empty(), c.applies) << c.name << ": " << error;
    EXPECT_EQ(Read(folder + "/target"), c.applies ? target : "old bytes") << c.name;
    if (c.applies) {
      EXPECT_EQ(md5, VardelEngine::FileHelper::GetMD5HashHex(target)) << c.name;
    }
    EXPECT_EQ(Read(folder + "/reference"), reference) << c.name;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      EXPECT_FALSE(platform::IsAtomicTempName(entry.path().filename().string())) << c.name << ": " << entry.path();
    }
  }
}

// What a kill in the middle leaves: the copy it patches (here the target
// itself, as a cached file is) keeps its old bytes, and the only new file is
// the temporary one, which goes with the applier (or the start-up sweep).
TEST(PatchApplyTest, AnApplyStoppedHalfWayLeavesTheOldFile) {
  test_support::TempFolder temp("patch-apply-test");
  const std::string reference = Noise(6 << 20, 5);
  std::string target = reference;
  target.append(Noise(6 << 20, 6));
  const std::string path = temp.path() + "/file";
  Write(path, reference);
  Write(temp.path() + "/patch", Patch(reference, target));
  std::string error;
  auto apply = PatchApply::Start(path, temp.path() + "/patch", path, static_cast<std::int64_t>(target.size()), &error);
  ASSERT_TRUE(apply) << error;
  ASSERT_FALSE(apply->Step());
  int temporary = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
    temporary += platform::IsAtomicTempName(entry.path().filename().string());
  }
  EXPECT_EQ(temporary, 1);
  EXPECT_EQ(Read(path), reference);
  apply.reset();
  EXPECT_EQ(Read(path), reference);
  for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
    EXPECT_FALSE(platform::IsAtomicTempName(entry.path().filename().string())) << entry.path();
  }
}

TEST(PatchApplyTest, AMissingReferenceIsAnErrorAtStart) {
  test_support::TempFolder temp("patch-apply-test");
  Write(temp.path() + "/patch", Patch("abc", "abd"));
  std::string error;
  EXPECT_FALSE(PatchApply::Start(temp.path() + "/gone", temp.path() + "/patch", temp.path() + "/t", 3, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

TEST(PatchApplyTest, FileMd5ReadsTheWholeFile) {
  test_support::TempFolder temp("patch-apply-test");
  const std::string bytes = Noise(3 << 20, 4);
  Write(temp.path() + "/f", bytes);
  EXPECT_EQ(VardelEngine::FileMd5(temp.path() + "/f"), VardelEngine::FileHelper::GetMD5HashHex(bytes));
  EXPECT_FALSE(VardelEngine::FileMd5(temp.path() + "/gone"));
}

}  // namespace
