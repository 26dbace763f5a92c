// Starts after the first, in-process against the development server: a
// cached file damaged on disk is fetched again instead of stopping every
// start, and an init reply without a switch list keeps what the device holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "e2e/support/boot_flow.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "ui/main_comm_tip_data.h"
#include "update/assets_manager.h"

namespace e2e_test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Damage {
  const char* name;
  std::function<std::string(std::string)> apply;
};

const Damage kDamages[] = {
    {"truncated", [](std::string b) { return b.substr(0, b.size() / 2); }},
    {"bit flipped",
     [](std::string b) {
       b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x01);
       return b;
     }},
    {"empty", [](const std::string&) { return std::string(); }},
};

constexpr const char* kRoot = "/ab/projectroot.assetbundle";

class DamagedCacheTest : public BootFlowTest {
 protected:
  // A first start that ran the game, so the content sits in the cache.
  void FirstStart() {
    StartBoot();
    ASSERT_TRUE(RunUntilGameDone()) << "the first start did not reach the game";
    StopPlayer();
    ResetLog();
  }
  // The player's end as a kill, and what a new process starts from.
  void StopPlayer() {
    BootFlowTest::StopPlayer();
    GameSettings::ASSET_CACHE_NAME_D = "cache/";
    config::assetsURL.clear();
    config::assetsURL2.clear();
    config::assetsVersion = "0";
  }
  int RootFetches() { return server().content().Hits(kRoot) + server().content2().Hits(kRoot); }
  std::string CachedRoot() const { return data_ + "/cache1" + kRoot; }
};

// Today's failure was "bundle checksum mismatch" and then the comparison's
// status line for ever, at every start. Now the update's comparison finds
// the damage (by size and MD5, within its budget) and downloads the file
// again; with the comparison's check off, the size test on use or the
// failed load fetches it again at once.
// Either way this start fetches it once and the game runs.
TEST_F(DamagedCacheTest, ADamagedCachedRootTemplateIsFetchedAgainAndTheGameRuns) {
  for (const std::int64_t budget : {VardelEngine::AssetsManager::VerifyCachedMd5Bytes, std::int64_t{0}}) {
    VardelEngine::AssetsManager::VerifyCachedMd5Bytes = budget;
    for (const Damage& damage : kDamages) {
      SCOPED_TRACE(std::string(damage.name) + (budget ? "" : ", not checked by the comparison"));
      std::filesystem::remove_all(data_);
      FirstStart();
      ASSERT_TRUE(std::filesystem::exists(CachedRoot()));
      const std::string good = ReadFile(CachedRoot());
      WriteFile(CachedRoot(), damage.apply(good));
      const int fetched = RootFetches();

      StartBoot();
      EXPECT_TRUE(RunUntilGameDone()) << "the damaged copy stopped the start";
      EXPECT_EQ(RootFetches(), fetched + 1);
      EXPECT_FALSE(Dialog());
      StopPlayer();

      // A copy fetched at load time lies outside the versioned cache folder:
      // the next update puts it back under its record, once.
      ResetLog();
      StartBoot();
      EXPECT_TRUE(RunUntilGameDone());
      const int after = RootFetches();
      EXPECT_LE(after, fetched + (budget ? 1 : 2));
      EXPECT_EQ(ReadFile(CachedRoot()), good);
      StopPlayer();
      ResetLog();
      StartBoot();
      EXPECT_TRUE(RunUntilGameDone());
      EXPECT_EQ(RootFetches(), after) << "not mended for good";
      StopPlayer();
    }
  }
}

// When the second fetch fails too, the usual dialog asks: the update's
// download failure when its comparison found the damage, the refused-image
// dialog when the load did. Its button fetches once more.
TEST_F(DamagedCacheTest, ADamagedCopyTheServerCannotReplaceEndsInADialog) {
  const struct {
    std::int64_t budget;
    const char* title;
    const char* message;
    bool twoButtons;
  } cases[] = {
      {VardelEngine::AssetsManager::VerifyCachedMd5Bytes, "下载失败", "ab/projectroot.assetbundle下载失败", false},
      {0, "提示", "资源文件更新失败", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    VardelEngine::AssetsManager::VerifyCachedMd5Bytes = c.budget;
    std::filesystem::remove_all(data_);
    FirstStart();
    WriteFile(CachedRoot(), kDamages[1].apply(ReadFile(CachedRoot())));
    server().content().Fail(kRoot, {.body = {}, .status = 500}, -1);
    server().content2().Fail(kRoot, {.body = {}, .status = 500}, -1);
    StartBoot();
    ASSERT_TRUE(RunUntil([this] { return Dialog() != nullptr; }));
    EXPECT_EQ(Title(Dialog()), c.title);
    EXPECT_EQ(Message(Dialog()), c.message);
    server().content().ClearFaults();
    server().content2().ClearFaults();
    if (c.twoButtons) {
      EXPECT_TRUE(Logged("image projectroot.assetbundle not loaded"));
      Dialog()->LClick();
    } else {
      Dialog()->MClick();
    }
    EXPECT_TRUE(RunUntilGameDone());
    StopPlayer();
  }
}

// A reply without a switch list updates nothing: the device keeps its cache
// folder and records and starts the game from them; the next good start
// downloads nothing either.
TEST_F(DamagedCacheTest, AnInitReplyWithoutASwitchListKeepsTheCacheAndItsRecords) {
  for (const char* reply :
       {"{}", R"({"param_list":{}})", R"({"param_list":{"update_url":"${CONTENT_URL}"},"version_info":{}})"}) {
    SCOPED_TRACE(reply);
    std::filesystem::remove_all(data_);
    server().SetInitReply(InitReply());
    FirstStart();
    const int served = ContentFilesServed();
    const std::string records = ReadFile(data_ + "/unpackCache.json");

    server().SetInitReply(reply);
    StartBoot();
    EXPECT_TRUE(RunUntilGameDone()) << "the start without a switch list did not reach the game";
    EXPECT_EQ(ContentFilesServed(), served);
    EXPECT_FALSE(std::filesystem::exists(data_ + "/cache/ab"));
    StopPlayer();
    EXPECT_EQ(ReadFile(data_ + "/unpackCache.json"), records);

    server().SetInitReply(InitReply());
    ResetLog();
    StartBoot();
    EXPECT_TRUE(RunUntilGameDone());
    EXPECT_EQ(ContentFilesServed(), served) << "the good start downloaded again";
    StopPlayer();
  }
}

// A fresh install given no switch list has no module image anywhere: the
// refused-image dialog, not a blank screen.
TEST_F(DamagedCacheTest, AFreshInstallWithoutASwitchListShowsTheRefusedImageDialog) {
  for (const char* reply : {"{}", R"({"param_list":{}})"}) {
    SCOPED_TRACE(reply);
    std::filesystem::remove_all(data_);
    ResetLog();
    server().SetInitReply(reply);
    StartBoot();
    ASSERT_TRUE(RunUntil([this] { return Dialog() != nullptr; }));
    EXPECT_EQ(Title(Dialog()), "提示");
    EXPECT_EQ(Message(Dialog()), "资源文件更新失败");
    EXPECT_TRUE(Logged("image basegamell.assetbundle not loaded"));
    EXPECT_EQ(ContentFilesServed(), 0);
    // Its quit ends the run.
    Dialog()->RClick();
    EXPECT_TRUE(RunUntil([this] { return player_->quitRequested(); }));
    StopPlayer();
  }
}

}  // namespace
}  // namespace e2e_test
