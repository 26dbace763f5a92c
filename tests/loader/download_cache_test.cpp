/*
 * Checks how the download cache turns URLs into file names and what it does with the files behind
 * them. The save folder and the server prefixes are set first, because every mapping depends on
 * them; the tests then map, save, look up, remove and sweep through the same cache object. Those
 * that touch the disk work in a temporary folder of their own and compare the cache's answers with
 * the file system and the log.
 */
#include "loader/download_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace VardelEngine {
namespace {

TEST(DownloadCacheTest, UrlHashCountsUtf16Units) {
  // Fixed values, because hashes serve as file names: a changed hash would orphan the files
  // already in a player's cache.
  EXPECT_EQ(DownloadCache::UrlHash(""), 371857150);
  EXPECT_EQ(DownloadCache::UrlHash("abc"), 1099313834);
  // The explicit length keeps the zero byte and "def" in the string; built from the literal alone
  // it would end at "abc" and the comparison would prove nothing.
  EXPECT_EQ(DownloadCache::UrlHash("abc"), DownloadCache::UrlHash(std::string("abc\0def", 7)));  // stops at a zero unit
  EXPECT_NE(DownloadCache::UrlHash("ab"), DownloadCache::UrlHash("ba"));
  // "中" is one unit, "𝄞" two (a surrogate pair): hashes as the units 0xD834 0xDD1E would.
  EXPECT_NE(DownloadCache::UrlHash("\xE4\xB8\xAD"), DownloadCache::UrlHash("\xF0\x9D\x84\x9E"));
}

TEST(DownloadCacheTest, MapsContentUrlsBelowTheFolderAndOthersToTheirHash) {
  DownloadCache cache;
  cache.SetSavePath("/data/cache");
  // The missing slash is added, so names can be appended directly to the folder.
  EXPECT_EQ(cache.SavePath(), "/data/cache/");
  // No server prefix is set yet, so even a content URL is filed under its hash, query included.
  EXPECT_EQ(cache.UrlToCachePath("http://cdn/and/ab/x.assetbundle?3f"),
            "/data/cache/" + std::to_string(DownloadCache::UrlHash("http://cdn/and/ab/x.assetbundle?3f")));
  EXPECT_EQ(cache.UrlToCachePath("file:///a"), "/data/cache/" + std::to_string(DownloadCache::UrlHash("file:///a")));

  const std::string s = "http://cdn/and/";
  cache.SetServerPath(s, "");
  // The two calls differ in the query: UrlToCachePath keeps "?3f", while CacheFilePath gives the
  // name used on disk without it.
  EXPECT_EQ(cache.UrlToCachePath(s + "ab/x.assetbundle?3f"), "/data/cache/ab/x.assetbundle?3f");
  EXPECT_EQ(cache.CacheFilePath(s + "ab/x.assetbundle?3f", false), "/data/cache/ab/x.assetbundle");
  cache.SetServerPath(s, "http://cdn2/and/");
  EXPECT_EQ(cache.UrlToCachePath("http://cdn2/and/ab/y"), "/data/cache/ab/y");
  // Not a remote URL: hashed even with prefixes set.
  EXPECT_EQ(cache.UrlToCachePath("/local/file"),
            "/data/cache/" + std::to_string(DownloadCache::UrlHash("/local/file")));
}

TEST(DownloadCacheTest, NamesThatLeaveTheFolderHaveNoCachePath) {
  test_support::TempFolder temp("cache-test");
  DownloadCache cache;
  cache.SetSavePath(temp.path() + "/cache/");
  const std::string s = "http://cdn/and/";
  cache.SetServerPath(s, "");
  // Each name is judged after the server prefix is cut off: the prefix followed by "/etc/x" leaves
  // an absolute path, and the prefix alone leaves nothing.
  const struct {
    std::string url;
    const char* reason;  // in the refusal line
  } cases[] = {
      {s + "../../x", "'..' segment"}, {s + "ab/../../x", "'..' segment"},
      {s + "/etc/x", "absolute path"}, {s, "empty path"},
      {s + "ab\\x", "backslash"},      {s + "ab/x\ny", "control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A new capture for each case, so that a refusal logged for an earlier URL cannot satisfy the
    // check.
    test_support::ScopedLogCapture capture;
    EXPECT_EQ(cache.UrlToCachePath(c.url), "");
    EXPECT_FALSE(cache.IsCached(c.url));
    EXPECT_FALSE(cache.SaveFile(c.url, std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(capture.Contains(std::string("!!! SaveFile refused, ") + c.reason)) << c.reason;
  }
  // This is where "ab/../../x" would land: up out of "ab", then out of "cache", into the temporary
  // folder.
  EXPECT_FALSE(std::filesystem::exists(temp.path() + "/x"));
  // A refused save must not even create the cache folder.
  EXPECT_FALSE(std::filesystem::exists(temp.path() + "/cache"));
}

// A URL of another server keeps its whole text as its name; its ':' is a
// plain character of the folder "http:" inside the cache.
TEST(DownloadCacheTest, UrlsOfAnotherServerAreCachedInsideTheFolder) {
  test_support::TempFolder temp("cache-test");
  DownloadCache cache;
  cache.SetSavePath(temp.path() + "/cache/");
  cache.SetServerPath("http://cdn/and/", "");
  const std::string url = "http://other.host:8080/ab/x.png?v=2";
  EXPECT_EQ(cache.UrlToCachePath(url), temp.path() + "/cache/" + url);
  ASSERT_TRUE(cache.SaveFile(url, std::vector<std::uint8_t>{7}));
  // The double slash after "http:" counts as one in a file path, so the folders are "http:", the
  // host with its port, then "ab". The query is gone from the stored name.
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.path() + "/cache/http:/other.host:8080/ab/x.png"));
  EXPECT_TRUE(cache.IsCached("http://other.host:8080/ab/x.png"));
}

TEST(DownloadCacheTest, SweepRemovesUnfinishedWritesOfEarlierRuns) {
  test_support::TempFolder temp("cache-test");
  DownloadCache cache;
  cache.SetSavePath(temp.path() + "/cache/");
  cache.SetServerPath("http://cdn/and/", "");
  // A finished save beside the leftover: it creates the folder "ab" that the leftover goes into,
  // and it must survive the sweep.
  ASSERT_TRUE(cache.SaveFile("http://cdn/and/ab/x.bin", std::vector<std::uint8_t>{1}));
  const std::string leftover = temp.path() + "/cache/ab/.vardel-tmp-00000000-00000007";
  // The unnamed stream closes at the end of this statement, so the file is complete on disk before
  // the sweep runs.
  std::ofstream(leftover) << "half a write";
  test_support::ScopedLogCapture capture;
  EXPECT_EQ(cache.SweepTemporaryFiles(), 1u);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(cache.IsCached("http://cdn/and/ab/x.bin"));
  EXPECT_TRUE(capture.Contains("unfinished cache writes"));
}

TEST(DownloadCacheTest, SaveFileCreatesFoldersReplacesAndReportsFailures) {
  test_support::TempFolder temp("cache-test");
  DownloadCache cache;
  cache.SetSavePath(temp.path() + "/cache/");
  const std::string s = "http://cdn/and/";
  cache.SetServerPath(s, "");
  ASSERT_TRUE(cache.SaveFile(s + "ab/deep/x.bin?7", std::vector<std::uint8_t>{1, 2, 3}));
  // Same file as the line above, since the query is not part of the name. Two bytes over three
  // also show that the old content is replaced: a leftover third byte would break the comparison
  // below.
  ASSERT_TRUE(cache.SaveFile(s + "ab/deep/x.bin?8", std::vector<std::uint8_t>{4, 5}));
  std::ifstream file(temp.path() + "/cache/ab/deep/x.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "\x04\x05");
  EXPECT_TRUE(cache.IsCached(s + "ab/deep/x.bin"));
  EXPECT_FALSE(cache.IsCached(s + "ab/deep/x.bin?8"));  // the stored name never has the query
  EXPECT_FALSE(cache.IsCached(s + "ab/deep"));          // a folder is no cache file

  // A file where a folder must go: the write fails, is logged, and says so.
  std::ofstream(temp.path() + "/cache/blocker") << "x";
  test_support::ScopedLogCapture capture;
  EXPECT_FALSE(cache.SaveFile(s + "blocker/y.bin", std::vector<std::uint8_t>{1}));
  EXPECT_TRUE(capture.Contains("!!! SaveFile failed"));
  // Removing ignores the query, unlike IsCached above, so "?8" deletes the stored x.bin.
  cache.RemoveFile(s + "ab/deep/x.bin?8");
  EXPECT_FALSE(cache.IsCached(s + "ab/deep/x.bin"));
}

TEST(DownloadCacheTest, AFolderThatCannotBeListedIsAskedFileByFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root lists every folder";
  test_support::TempFolder temp("cache-test");
  DownloadCache cache;
  cache.SetSavePath(temp.path() + "/cache/");
  const std::string s = "http://cdn/and/";
  cache.SetServerPath(s, "");
  ASSERT_TRUE(cache.SaveFile(s + "locked/x.bin", std::vector<std::uint8_t>{1}));
  const std::string locked = temp.path() + "/cache/locked";
  // With execute permission alone, a file in the folder can be reached by name but the folder
  // cannot be listed. A cache that trusted the listing would report x.bin as missing.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_exec);
  EXPECT_TRUE(cache.IsCached(s + "locked/x.bin"));
  EXPECT_FALSE(cache.IsCached(s + "locked/y.bin"));
  // Permissions are given back so that the temporary folder can be deleted afterwards.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace VardelEngine
