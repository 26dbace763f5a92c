// Loads by logical path through the real AssetsManager against a loopback
// content server built by the pipeline: a first-use download replaces a stale
// cache file under the journal, and the throttled save.
#include <gtest/gtest.h>
#include <httplib.h>

#include <any>
#include <string>
#include <thread>
#include <vector>

#include "content_pipeline/content_pipeline.h"
#include "loader/loaded_value.h"
#include "loader/net_load_data.h"
#include "platform/bundle/text_asset.h"
#include "update/manifest_format.h"
#include "update/support/update_fixture.h"
#include "util/file_helper.h"

namespace update_test {
namespace {

class TypedLoadsTest : public UpdateFixture {
 protected:
  TypedLoadsTest() {
    std::string error;
    EXPECT_TRUE(content_pipeline::WriteSampleContent(temp_.path() + "/content", &error)) << error;
    content_pipeline::Options options;
    options.contentFolder = temp_.path() + "/content";
    options.version = "1.0.0.2026122401";
    options.serverOut = temp_.path() + "/server";
    options.onDemandPrefixes = {"ab/"};
    EXPECT_TRUE(content_pipeline::Build(options, nullptr, &error)) << error;
    server_.set_mount_point("/", temp_.path() + "/server");
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() before the loop runs is lost and the join would hang.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~TypedLoadsTest() override {
    KillPlayer();  // its kept-alive connection would hold the server's stop
    server_.stop();
    thread_.join();
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void UseServer() {
    config::assetsURL = Base();
    VardelEngine::Loader::Instance().SetServerPath(Base(), Base());
    assets().AddServerUnpackAssetsDic(
        *VardelEngine::ParseAssetsUpdateFileJson(Read(temp_.path() + "/server/unpackServer.json")));
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(TypedLoadsTest, AFirstUseDownloadReplacesAStaleCacheFileUnderTheJournal) {
  const std::string cacheFile = data_ + "cache/ab/hero.assetbundle";
  Write(cacheFile, "stale bytes");
  Write(data_ + "unpackCache.json", VardelEngine::WriteManifest([&] {
          VardelEngine::ManifestMap map;
          map.Set(VardelEngine::UnpackAssetsData{"hero", VardelEngine::FileHelper::GetMD5HashHex("stale bytes"),
                                                 "ab/hero.assetbundle", "", 0, 11});
          return map;
        }()));
  ASSERT_TRUE(RunLocalPhase());
  UseServer();
  const std::string current(assets().ServerUnpackAssetsDataDic.Find("ab/hero.assetbundle")->m);

  std::vector<std::string> texts;
  InterSource::NetLoadData::_instance().LoadGameAsset(
      "hero", VardelEngine::LoadCallback::Lambda([&texts](const std::any& value, const std::any&) {
        if (auto text = VardelEngine::LoadedValue::As<platform::TextAsset>(value)) texts.push_back(text->text());
      }),
      {}, std::nullopt, false, true, 5);
  ASSERT_TRUE(RunUntil([&texts] { return !texts.empty(); }));
  Frames(3);
  EXPECT_EQ(texts.front(), "the hero");
  EXPECT_EQ(VardelEngine::FileHelper::GetMD5HashHex(Read(cacheFile)), current);
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Find("ab/hero.assetbundle")->m, current);
  const std::string journal = Read(assets().CacheJournalPath());
  EXPECT_EQ(journal.rfind("-\"ab/hero.assetbundle\"\n+", 0), 0u) << journal;

  // Killed before any save: the journal still tells the new bytes apart.
  KillPlayer();
  StartPlayer();
  ASSERT_TRUE(RunLocalPhase());
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Find("ab/hero.assetbundle")->m, current);
  UseServer();
  std::optional<std::string> url;
  bool isSave = true;
  assets().CheckAssetUrl("ab/hero.assetbundle", &url, &isSave);
  EXPECT_EQ(url, "file:///" + cacheFile);
  EXPECT_FALSE(isSave);
}

// With another cache sub-folder the loader's copy is not where the cache
// manifest looks, so it is not recorded there.
TEST_F(TypedLoadsTest, ADownloadOutsideTheManifestsFolderIsNotRecorded) {
  ASSERT_TRUE(RunLocalPhase());
  UseServer();
  GameSettings::ASSET_CACHE_NAME_D = "cache7/";
  std::vector<std::any> got;
  InterSource::NetLoadData::_instance().LoadDllBytes(
      "game.dll", VardelEngine::LoadCallback::Lambda([&got](const std::any& v, const std::any&) { got.push_back(v); }),
      {});
  ASSERT_TRUE(RunUntil([&got] { return !got.empty(); }));
  Frames(3);
  EXPECT_TRUE(Exists(data_ + "cache/ab/game.dll"));
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Find("ab/game.dll"), nullptr);
}

TEST_F(TypedLoadsTest, TheThrottledSaveWritesAtMostOnceEvery180Seconds) {
  ASSERT_TRUE(RunLocalPhase());
  const auto record = [](const std::string& p) {
    return std::make_shared<VardelEngine::UnpackAssetsData>(VardelEngine::UnpackAssetsData{p, "1", p, "", 1, 1});
  };
  assets().SetLocalUnpackAssetsData(record("a"));
  assets().SaveCacheByTime();
  EXPECT_NE(Read(data_ + "unpackCache.json").find("\"a\""), std::string::npos);
  assets().SetLocalUnpackAssetsData(record("b"));
  clock_.Advance(179);
  Frames(2);
  assets().SaveCacheByTime();
  EXPECT_EQ(Read(data_ + "unpackCache.json").find("\"b\""), std::string::npos);
  clock_.Advance(2);
  Frames(2);
  assets().SaveCacheByTime();
  EXPECT_NE(Read(data_ + "unpackCache.json").find("\"b\""), std::string::npos);
}

}  // namespace
}  // namespace update_test
