// A new content version whose cache folder differs from the held one's: the
// files both versions share move into the new folder instead of being
// downloaded again, and the previous folder goes once the update finished.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "loader/config.h"
#include "update/support/flow_fixture.h"
#include "util/file_helper.h"

namespace update_test {
namespace {

using VardelEngine::FileHelper;

constexpr const char* kHeld = "1.0.0.20261215";  // characters 12-13: cache15/
constexpr const char* kNext = "1.0.0.20261216";  // the next day's: cache16/

class CacheFolderMoveTest : public FlowFixture {
 protected:
  static std::string Path(int i) { return "ab/f" + std::to_string(i) + ".bin"; }
  static std::string Bytes(int i) { return "bytes of file " + std::to_string(i); }

  // `count` files held in `held` (cache records with their MD5) and
  // published by the server, the files in `changed` with new bytes.
  void Publish(int count, const std::string& held, const std::set<int>& changed) {
    config::assetsVersion = kHeld;
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
      const std::string served = changed.count(i) ? Bytes(i) + " (changed)" : Bytes(i);
      Content(Path(i), served);
      list += std::string(i ? "," : "") + R"({"n":"f","m":")" + FileHelper::GetMD5HashHex(served) + R"(","p":")" +
              Path(i) + R"(","a":"","f":1,"s":)" + std::to_string(served.size()) + "}";
      Write(data_ + held + Path(i), Bytes(i));
      assets().LocalUnpackAssetsDataDic.Set(
          {"f", FileHelper::GetMD5HashHex(Bytes(i)), Path(i), "", 1, static_cast<std::int32_t>(Bytes(i).size())});
    }
    Content("unpackServer.json", list + "]");
    server_->SetInitReply(R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
                          R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":")" +
                          std::string(kNext) + R"("}}})");
  }
  int Downloads(int count) const {
    int hits = 0;
    for (int i = 0; i < count; ++i)
      hits += server_->content().Hits("/" + Path(i)) + server_->content2().Hits("/" + Path(i));
    return hits;
  }
  static std::size_t FilesBelow(const std::string& folder) {
    std::size_t files = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
      files += entry.is_regular_file() ? 1 : 0;
    }
    return files;
  }
  // Every file of the server is in cache16/ with the server's bytes and recorded.
  void ExpectAllCurrent(int count, const std::set<int>& changed) {
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(Path(i));
      const std::string served = changed.count(i) ? Bytes(i) + " (changed)" : Bytes(i);
      EXPECT_EQ(Read(data_ + "cache16/" + Path(i)), served);
      const auto* record = assets().LocalUnpackAssetsDataDic.Find(Path(i));
      ASSERT_TRUE(record);
      EXPECT_EQ(record->m, FileHelper::GetMD5HashHex(served));
    }
  }
};

TEST_F(CacheFolderMoveTest, ANewDaysVersionWithOneChangedFileDownloadsOneAndKeepsOneCopy) {
  Publish(214, "cache15/", {100});
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  EXPECT_EQ(Downloads(214), 1);
  EXPECT_EQ(server_->content().Hits("/" + Path(100)), 1);
  ExpectAllCurrent(214, {100});
  EXPECT_FALSE(Exists(data_ + "cache15"));
  EXPECT_EQ(FilesBelow(data_ + "cache16/"), 214u);
  EXPECT_EQ(Read(data_ + "version.txt"), kNext);
}

TEST_F(CacheFolderMoveTest, AMoveCutShortByAKillIsFinishedByTheNextComparison) {
  // What a kill halfway leaves: some files already in the new folder, the rest in the old.
  Publish(10, "cache15/", {});
  for (int i = 0; i < 5; ++i) {
    Write(data_ + "cache16/" + Path(i), Bytes(i));
    std::filesystem::remove(data_ + "cache15/" + Path(i));
  }
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  EXPECT_EQ(Downloads(10), 0);
  ExpectAllCurrent(10, {});
  EXPECT_FALSE(Exists(data_ + "cache15"));
}

TEST_F(CacheFolderMoveTest, OnlyFilesThatHoldTheirRecordMoveAndLinksAreNotFollowed) {
  Publish(4, "cache15/", {1});
  // 0: damaged in place; 1: changed on the server; 2: a link to a file outside with the right bytes.
  Write(data_ + "cache15/" + Path(0), "damaged bytes of 0");
  const std::string outside = temp_.path() + "/outside.bin";
  Write(outside, Bytes(2));
  std::filesystem::remove(data_ + "cache15/" + Path(2));
  std::filesystem::create_symlink(outside, data_ + "cache15/" + Path(2));
  // A file the new list no longer names stays behind with its record.
  Write(data_ + "cache15/ab/old.bin", "old");
  assets().LocalUnpackAssetsDataDic.Set({"old", FileHelper::GetMD5HashHex("old"), "ab/old.bin", "", 1, 3});
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  for (int i : {0, 1, 2}) EXPECT_EQ(server_->content().Hits("/" + Path(i)), 1) << Path(i);
  EXPECT_EQ(server_->content().Hits("/" + Path(3)), 0);
  ExpectAllCurrent(4, {1});
  EXPECT_EQ(Read(outside), Bytes(2));
  EXPECT_FALSE(std::filesystem::is_symlink(data_ + "cache16/" + Path(2)));
  EXPECT_FALSE(Exists(data_ + "cache15"));
  EXPECT_FALSE(assets().LocalUnpackAssetsDataDic.Find("ab/old.bin"));
  EXPECT_EQ(Read(data_ + "unpackCache.json").find("ab/old.bin"), std::string::npos);
}

TEST_F(CacheFolderMoveTest, TheLoadersOwnFolderGivesUpItsFilesButStays) {
  Publish(3, "cache/", {});
  config::assetsVersion = "0";  // a held version naming no sub-folder: the loader's "cache/"
  Write(data_ + "cache/12345", "a download of the loader's own");
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  EXPECT_EQ(Downloads(3), 0);
  ExpectAllCurrent(3, {});
  EXPECT_EQ(Read(data_ + "cache/12345"), "a download of the loader's own");
}

TEST_F(CacheFolderMoveTest, TheSameFolderMovesNothing) {
  Publish(3, "cache16/", {2});
  config::assetsVersion = "1.0.0.20261116";  // another version, the same cache16/
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  EXPECT_EQ(Downloads(3), 1);
  ExpectAllCurrent(3, {2});
}

}  // namespace
}  // namespace update_test
