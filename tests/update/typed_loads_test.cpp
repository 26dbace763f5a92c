// Loads by logical path through the real AssetsManager against a loopback
// content server built by the pipeline: a first-use download replaces a stale
// cache file under the journal and is kept where the cache manifest looks,
// and the throttled save.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content_pipeline/content_pipeline.h"
#include "loader/loaded_value.h"
#include "loader/net_load_data.h"
#include "platform/bundle/text_asset.h"
#include "support/content_server.h"
#include "support/log_capture.h"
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
    server_.ServeFolder(temp_.path() + "/server");
  }
  ~TypedLoadsTest() override {
    KillPlayer();  // its kept-alive connection would hold the server's stop
  }
  std::string Base() const { return server_.Base() + "/"; }
  void UseServer() {
    config::assetsURL = Base();
    VardelEngine::Loader::Instance().SetServerPath(Base(), Base());
    assets().AddServerUnpackAssetsDic(
        *VardelEngine::ParseAssetsUpdateFileJson(Read(temp_.path() + "/server/unpackServer.json")));
  }

  test_support::ContentServer server_;
};

TEST_F(TypedLoadsTest, AFirstUseDownloadReplacesAStaleCacheFileUnderTheJournal) {
  const std::string cacheFile = data_ + "cache/ab/hero.assetbundle";
  Write(cacheFile, "stale bytes");
  // The stored record carries the true fingerprint and length (11) of the stale file, so record
  // and file agree with each other and only the server's entry differs.
  Write(data_ + "unpackCache.json", VardelEngine::WriteManifest([&] {
          VardelEngine::ManifestMap map;
          map.Set(VardelEngine::UnpackAssetsData{"hero", VardelEngine::FileHelper::GetMD5HashHex("stale bytes"),
                                                 "ab/hero.assetbundle", "", 0, 11});
          return map;
        }()));
  ASSERT_TRUE(RunLocalPhase());
  UseServer();
  // Copied into a string of its own, because it is compared again after the player has been killed
  // and restarted.
  const std::string current(assets().ServerUnpackAssetsDataDic.Find("ab/hero.assetbundle")->m);

  std::vector<std::string> texts;
  InterSource::NetLoadData::_instance().LoadGameAsset(
      "hero", VardelEngine::LoadCallback::Lambda([&texts](const std::any& value, const std::any&) {
        // A value that is not a text asset leaves the list empty, so a wrong type shows up as a
        // failed wait below.
        if (auto text = VardelEngine::LoadedValue::As<platform::TextAsset>(value)) texts.push_back(text->text());
      }),
      {}, std::nullopt, false, true, 5);
  ASSERT_TRUE(RunUntil([&texts] { return !texts.empty(); }));
  // A few more frames run before the file, record and journal are read, so the checks do not rely
  // on all of it being done when the callback fires.
  Frames(3);
  EXPECT_EQ(texts.front(), "the hero");
  EXPECT_EQ(VardelEngine::FileHelper::GetMD5HashHex(Read(cacheFile)), current);
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Find("ab/hero.assetbundle")->m, current);
  const std::string journal = Read(assets().CacheJournalPath());
  // A search from position 0 that must return 0 is a "starts with" test: the old entry's removal
  // comes first and the addition after it.
  EXPECT_EQ(journal.rfind("-\"ab/hero.assetbundle\"\n+", 0), 0u) << journal;

  // Killed before any save: the journal still tells the new bytes apart.
  KillPlayer();
  StartPlayer();
  ASSERT_TRUE(RunLocalPhase());
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Find("ab/hero.assetbundle")->m, current);
  UseServer();
  std::optional<std::string> url;
  // Starts as true so that the final check proves the call cleared it; the address must be the
  // cached file, not the server's.
  bool isSave = true;
  assets().CheckAssetUrl("ab/hero.assetbundle", &url, &isSave);
  EXPECT_EQ(url, "file:///" + cacheFile);
  EXPECT_FALSE(isSave);
}

// A first-use download is stored in the cache sub-folder the init reply
// chose, where the cache manifest looks, and recorded there: the next start
// loads it from the cache without asking the server.
TEST_F(TypedLoadsTest, AFirstUseDownloadIsKeptInTheManifestsCacheFolderAndNotFetchedAgain) {
  const auto loadModule = [this] {
    std::vector<std::any> got;
    InterSource::NetLoadData::_instance().LoadDllBytes(
        "game.dll",
        VardelEngine::LoadCallback::Lambda([&got](const std::any& v, const std::any&) { got.push_back(v); }), {});
    EXPECT_TRUE(RunUntil([&got] { return !got.empty(); }));
    Frames(3);
    return got.empty() ? nullptr : VardelEngine::LoadedValue::Bytes(got.front());
  };
  ASSERT_TRUE(RunLocalPhase());
  UseServer();
  VardelEngine::AssetsManager::SetAssetsCacheDir("1.0.0.20261207");
  ASSERT_EQ(GameSettings::ASSET_CACHE_NAME_D, "cache7/");
  const auto fetched = loadModule();
  ASSERT_TRUE(fetched);
  EXPECT_EQ(server_.TotalHits(), 1);
  EXPECT_EQ(Read(data_ + "cache7/ab/game.dll"), std::string(fetched->begin(), fetched->end()));
  EXPECT_FALSE(Exists(data_ + "cache/ab/game.dll"));
  const auto* record = assets().LocalUnpackAssetsDataDic.Find("ab/game.dll");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m, assets().ServerUnpackAssetsDataDic.Find("ab/game.dll")->m);

  // The next start (killed before any save: the journal holds the record).
  KillPlayer();
  StartPlayer();
  ASSERT_TRUE(RunLocalPhase());
  UseServer();
  VardelEngine::AssetsManager::SetAssetsCacheDir("1.0.0.20261207");
  std::optional<std::string> url;
  bool isSave = true;
  assets().CheckAssetUrl("ab/game.dll", &url, &isSave);
  EXPECT_EQ(url, "file:///" + data_ + "cache7/ab/game.dll");
  EXPECT_FALSE(isSave);
  const auto again = loadModule();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *fetched);
  EXPECT_EQ(server_.TotalHits(), 1) << "the server was asked again";
}

// A cache folder named without its closing slash is the same folder to the
// loader's write and to the record.
TEST_F(TypedLoadsTest, AFirstUseDownloadIntoAFolderNamedWithoutItsSlashIsRecorded) {
  ASSERT_TRUE(RunLocalPhase());
  UseServer();
  GameSettings::ASSET_CACHE_NAME_D = "cache7";
  std::vector<std::any> got;
  InterSource::NetLoadData::_instance().LoadDllBytes(
      "game.dll", VardelEngine::LoadCallback::Lambda([&got](const std::any& v, const std::any&) { got.push_back(v); }),
      {});
  ASSERT_TRUE(RunUntil([&got] { return !got.empty(); }));
  Frames(3);
  const auto fetched = VardelEngine::LoadedValue::Bytes(got.front());
  ASSERT_TRUE(fetched);
  EXPECT_EQ(Read(data_ + "cache7/ab/game.dll"), std::string(fetched->begin(), fetched->end()));
  EXPECT_FALSE(Exists(data_ + "cache7ab"));
  const auto* record = assets().LocalUnpackAssetsDataDic.Find("ab/game.dll");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m, assets().ServerUnpackAssetsDataDic.Find("ab/game.dll")->m);
}

// A cached bundle that is damaged on disk is fetched once more from the
// content server and the caller gets the asset; when that fails as well the
// record and the file are gone, so nothing damaged is used again.
TEST_F(TypedLoadsTest, ADamagedCachedBundleIsFetchedAgainOnce) {
  const std::string cacheFile = data_ + "cache/ab/hero.assetbundle";
  const struct {
    const char* name;
    std::function<std::string(std::string)> damage;
    const char* line;
  } cases[] = {
      {"truncated", [](std::string b) { return b.substr(0, b.size() / 2); }, "its record says"},
      {"empty", [](const std::string&) { return std::string(); }, "its record says"},
      {"bit flipped",
       [](std::string b) {
         b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x10);
         return b;
       },
       "did not load; it is removed and fetched again"},
  };
  ASSERT_TRUE(RunLocalPhase());
  const auto load = [](std::vector<std::string>* texts) {
    InterSource::NetLoadData::_instance().LoadGameAsset(
        "hero", VardelEngine::LoadCallback::Lambda([texts](const std::any& value, const std::any&) {
          auto text = VardelEngine::LoadedValue::As<platform::TextAsset>(value);
          texts->push_back(text ? text->text() : "null");
        }),
        {}, std::nullopt, false, true, 5);
  };
  for (const auto& c : cases) {
    for (const bool serverUp : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (serverUp ? "" : ", server down"));
      UseServer();
      std::vector<std::string> texts;
      load(&texts);  // first use: downloaded and recorded
      ASSERT_TRUE(RunUntil([&texts] { return !texts.empty(); }));
      Frames(3);
      ASSERT_TRUE(assets().LocalUnpackAssetsDataDic.Find("ab/hero.assetbundle"));
      const std::string good = Read(cacheFile);
      Write(cacheFile, c.damage(good));
      if (!serverUp) config::assetsURL = "http://127.0.0.1:9/";

      test_support::ScopedLogCapture log;
      texts.clear();
      load(&texts);
      RunUntil([&texts] { return !texts.empty(); }, serverUp ? 10 : 2);
      Frames(3);
      EXPECT_TRUE(log.Contains(c.line));
      if (serverUp) {
        EXPECT_EQ(texts, std::vector<std::string>{"the hero"});
        EXPECT_EQ(Read(cacheFile), good);
        EXPECT_TRUE(assets().LocalUnpackAssetsDataDic.Find("ab/hero.assetbundle"));
      } else {
        EXPECT_TRUE(texts.empty());  // a wrapped load hears nothing of a failure
        EXPECT_FALSE(std::filesystem::exists(cacheFile));
        EXPECT_FALSE(assets().LocalUnpackAssetsDataDic.Find("ab/hero.assetbundle"));
      }
    }
  }
}

// The first save writes at once. At 179 seconds the next one is skipped, and at 179 + 2 = 181 it
// goes through. Record "b" is set only once, so a skipped save must leave it pending for a later
// one.
TEST_F(TypedLoadsTest, TheThrottledSaveWritesAtMostOnceEvery180Seconds) {
  ASSERT_TRUE(RunLocalPhase());
  // Uses the same text as name and path, so the quoted letter can be searched for in the saved
  // file.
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
