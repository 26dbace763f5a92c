// The comparison's test of the cached files it would keep: a file whose size
// or (within the budget) MD5 is not its record's is downloaded again.
#include "update/cache_file_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "update/cache_file_index.h"
#include "update/manifest_compare.h"
#include "util/file_helper.h"

namespace VardelEngine {
namespace {

namespace fs = std::filesystem;

TEST(CacheFileCheckTest, DamagedCachedFilesAreDownloadedAgain) {
  test_support::TempFolder temp("cache-check");
  const std::string folder = temp.path() + "/cache/";
  const std::string good = "the cached bytes";
  const std::string md5 = FileHelper::GetMD5HashHex(good);
  std::string flipped = good;
  flipped[4] = static_cast<char>(flipped[4] ^ 0x20);
  struct Case {
    const char* p;
    const char* onDisk;  // null: a FIFO in its place
    std::string m;
    std::int64_t budget;
    bool downloaded;
  };
  const std::vector<Case> cases = {
      {"ab/intact", good.c_str(), md5, 1 << 20, false},
      {"ab/upper", good.c_str(),
       [&] {
         std::string upper = md5;
         for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return upper;
       }(),
       1 << 20, false},
      {"ab/truncated", "the cached", md5, 1 << 20, true},
      {"ab/empty", "", md5, 1 << 20, true},
      {"ab/flipped", flipped.c_str(), md5, 1 << 20, true},
      // Not an MD5: only the size can tell.
      {"ab/flipped-version", flipped.c_str(), "v2", 1 << 20, false},
      // Larger than what is left: the size is checked, the content is not.
      {"ab/flipped-unhashed", flipped.c_str(), md5, 4, false},
      {"ab/truncated-unhashed", "the", md5, 4, true},
      // No budget: the check is off; use finds such files.
      {"ab/truncated-unchecked", "the", md5, 0, false},
      {"ab/fifo", nullptr, md5, 1 << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    fs::remove_all(folder);
    fs::create_directories(folder + "ab");
    if (c.onDisk) {
      std::ofstream(folder + c.p, std::ios::binary) << c.onDisk;
    } else {
      ASSERT_EQ(::mkfifo((folder + c.p).c_str(), 0600), 0);
    }
    ManifestMap server, cache, none;
    const UnpackAssetsData record{c.p, c.m, c.p, "", 1, static_cast<std::int32_t>(good.size())};
    server.Set(record);
    cache.Set(record);
    const CacheFileIndex files = CacheFileIndex::Scan(folder, cache);
    const NeedList need = NeedDownload(server, cache, none, none, files, CacheFileCheck(folder, c.budget));
    EXPECT_EQ(need.Count(), c.downloaded ? 1u : 0u);
  }
}

// The budget bounds the files opened, small ones counting 64 KB each: of
// three truncated files a budget of 128 KB checks the first two.
TEST(CacheFileCheckTest, TheBudgetBoundsTheFilesOpened) {
  test_support::TempFolder temp("cache-check-budget");
  const std::string folder = temp.path() + "/cache/";
  fs::create_directories(folder + "ab");
  ManifestMap server, cache, none;
  for (const char* p : {"ab/1", "ab/2", "ab/3"}) {
    std::ofstream(folder + p, std::ios::binary) << "short";
    const UnpackAssetsData record{p, "v1", p, "", 1, 100};
    server.Set(record);
    cache.Set(record);
  }
  const CacheFileIndex files = CacheFileIndex::Scan(folder, cache);
  const NeedList need = NeedDownload(server, cache, none, none, files, CacheFileCheck(folder, 128 << 10));
  ASSERT_EQ(need.Count(), 2u);
  EXPECT_EQ(need.Record(0)->p, "ab/1");
  EXPECT_EQ(need.Record(1)->p, "ab/2");
}

}  // namespace
}  // namespace VardelEngine
