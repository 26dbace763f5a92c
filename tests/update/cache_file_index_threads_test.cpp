// The cache folder listed on a worker while the main thread reads an update
// list: the same answers as a listing on one thread, and the update's own
// comparison taking such a listing.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "loader/loaded_value.h"
#include "support/temp_folder.h"
#include "update/cache_file_index.h"
#include "update/manifest_compare.h"
#include "update/manifest_format.h"
#include "update/support/update_fixture.h"

namespace update_test {
namespace {

using VardelEngine::CacheFileIndex;
using VardelEngine::ManifestMap;
using VardelEngine::UnpackAssetsData;

void WriteFile(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "bytes";
}

// A list record of a file of the size Write writes.
std::string Record(const std::string& p, const std::string& m) {
  return R"({"n":"x","m":")" + m + R"(","p":")" + p + R"(","a":"","f":1,"s":5})";
}

TEST(CacheFileIndexThreadsTest, AListingOnAWorkerAnswersAsOneOnTheMainThread) {
  test_support::TempFolder temp("cache-index-threads");
  const std::string folder = temp.path() + "/cache/";
  ManifestMap cache, package;
  std::string list = "[";
  for (int i = 0; i < 3000; ++i) {
    const std::string p = "ab/" + std::to_string(i % 7) + "/f" + std::to_string(i);
    cache.Set(UnpackAssetsData{p, "1", p, "", 1, 1});
    if (i % 2 == 0) package.Set(UnpackAssetsData{p, "1", p, "", 1, 1});
    if (i % 3 != 0) WriteFile(folder + p);  // every third file is gone
    list += (i ? "," : "") + Record(p, i % 5 == 0 ? "2" : "1");
  }
  list += "]";
  const CacheFileIndex alone = CacheFileIndex::Scan(folder, cache);
  ASSERT_EQ(alone.Count(), 2000u);

  for (int round = 0; round < 4; ++round) {
    std::future<CacheFileIndex> listing = CacheFileIndex::ScanAsync(folder, cache);
    // Meanwhile the main thread reads the list and asks the cache manifest too.
    ManifestMap server;
    std::string error;
    ASSERT_TRUE(VardelEngine::ReadManifest(list, "test", &server, &error)) << error;
    std::size_t found = 0;
    server.ForEach([&](const VardelEngine::ManifestEntry& e) { found += cache.Find(e.p) != nullptr; });
    EXPECT_EQ(found, 3000u);
    const ManifestMap none;
    // Changed (600), or matching with the file gone (800) and, for the even
    // ones (400), matching the package too.
    if (round % 2 == 0) {
      const CacheFileIndex files = listing.get();
      EXPECT_EQ(files.Count(), alone.Count());
      for (std::size_t slot = 0; slot < cache.SlotCount(); ++slot) {
        ASSERT_EQ(files.Contains(slot), alone.Contains(slot));
      }
      EXPECT_EQ(VardelEngine::NeedDownload(server, cache, none, none, files).Count(), 1400u);
    } else {
      // The comparison runs while the listing is still being taken.
      EXPECT_EQ(VardelEngine::NeedDownload(server, cache, package, none, std::move(listing)).Count(), 1000u);
    }
  }
}

TEST_F(UpdateFixture, TheUpdateListIsComparedWithAListingTakenWhileItWasRead) {
  config::assetsURL = "http://127.0.0.1:9/v1/";
  std::string list = "[";
  for (int i = 0; i < 500; ++i) {
    const std::string p = "ab/f" + std::to_string(i);
    assets().LocalUnpackAssetsDataDic.Set(UnpackAssetsData{p, "1", p, "", 1, 5});
    Write(data_ + "cache/" + p, "bytes");
    list += (i ? "," : "") + Record(p, "1");
  }
  list += "]";
  int finishes = 0;
  VardelEngine::GameHttpManager::Hooks()->updateFinish = [&finishes] { ++finishes; };
  http().Http_AssetsUpdateFile_Callback(std::any(std::make_shared<const std::string>(list)), {});
  EXPECT_EQ(http().maxAssetsCount, 0);
  EXPECT_EQ(finishes, 1);
}

}  // namespace
}  // namespace update_test
