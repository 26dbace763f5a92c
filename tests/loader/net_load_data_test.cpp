// The typed loading facade over a real loopback server, with a small path
// resolver standing in for the update service.
#include "loader/net_load_data.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "loader/asset_path_resolver.h"
#include "loader/game_settings.h"
#include "loader/loaded_value.h"
#include "loader/support/fixtures.h"
#include "loader/support/loader_fixture.h"
#include "platform/bundle/asset_bundle.h"
#include "platform/bundle/text_asset.h"
#include "platform/media/texture2d.h"
#include "platform/objects/application.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace InterSource {
namespace {

using loader_test::Call;
using VardelEngine::LoadedValue;

// Answers from a map the tests fill, so each test decides which paths exist. It also logs the
// paths asked for and the records reported as cached, in call order, and the tests compare those
// logs.
class MapResolver : public VardelEngine::AssetPathResolver {
 public:
  // The path is logged before the lookup, so asked also holds paths that do not resolve. An
  // unknown path gives a default Resolution; a known one gives a new record carrying the path in
  // both p and n, plus the mapped URL.
  Resolution CheckAssetUrl(const std::string& path) override {
    asked.push_back(path);
    const auto it = urls.find(path);
    if (it == urls.end()) return {};
    auto record = std::make_shared<VardelEngine::UnpackAssetsData>();
    record->p = path;
    record->n = path;
    return {record, it->second, true};
  }
  std::string ForceParsePathIngoreServer(const std::string& path) override { return urls[path]; }
  // Keeps only p, which CheckAssetUrl set to the asked path, so cached compares directly with the
  // keys of urls.
  void SetLocalUnpackAssetsData(const std::shared_ptr<VardelEngine::UnpackAssetsData>& record) override {
    cached.push_back(record->p);
  }
  std::map<std::string, std::string> urls;
  std::vector<std::string> asked;
  std::vector<std::string> cached;
};

class NetLoadDataTest : public loader_test::LoaderFixture {
 protected:
  NetLoadDataTest() : resolver_(std::make_shared<MapResolver>()) {
    VardelEngine::AssetPathResolver::Register(resolver_);
  }
  NetLoadData& net() { return NetLoadData::_instance(); }
  std::shared_ptr<MapResolver> resolver_;
};

TEST_F(NetLoadDataTest, DirectLoadsCallBackWithNullOnFailure) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  server_.Put("/v.txt", "42");
  std::vector<Call> ok, failed, bytes;
  net().LoadUrl(server_.Url("/v.txt"), Recorder(ok), std::string("p"));
  net().LoadUrl(server_.Url("/missing"), Recorder(failed), {});
  net().LoadNetworkData(server_.Url("/v.txt?b"), Recorder(bytes), {}, false, true);
  // One wait covers all three, since their answers may arrive in any order. The failed load counts
  // too: it must call back, with an empty value.
  ASSERT_TRUE(RunUntil([&] { return ok.size() == 1 && failed.size() == 1 && bytes.size() == 1; }));
  EXPECT_EQ(*LoadedValue::Text(ok[0].value), "42");
  EXPECT_EQ(std::any_cast<std::string>(ok[0].param), "p");
  EXPECT_FALSE(failed[0].value.has_value());
  EXPECT_EQ(loader_test::AsString(*LoadedValue::Bytes(bytes[0].value)), "42");
}

TEST_F(NetLoadDataTest, GameAssetsResolveAnswerOnlySuccessAndMarkTheCache) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  server_.Put("/and/ab/hero.assetbundle", loader_test::Scrambled(loader_test::TextBundle("hero", {{"first", "h"}})));
  resolver_->urls["ab/hero.assetbundle"] = server_.Url("/and/ab/hero.assetbundle?1");
  resolver_->urls["ab/gone.assetbundle"] = server_.Url("/and/ab/gone.assetbundle?1");
  std::vector<Call> hero, gone;
  net().LoadGameAsset("hero", Recorder(hero), 1, "battle", false, true, 5);
  net().LoadGameAsset("gone", Recorder(gone), 2, std::nullopt, false, true, 5);
  // Shares the gone recorder with the failed download, so the one emptiness check below covers
  // both. An unresolved name is refused at once with an empty return value.
  EXPECT_FALSE(net().LoadGameAsset("unknown", Recorder(gone), 3, std::nullopt, false, true, 5).has_value());
  EXPECT_EQ(resolver_->asked.front(), "ab/hero.assetbundle");
  // A failed game asset gets no callback, so its progress can only be seen as a hit on the server.
  // The five extra frames then give a wrong callback time to show up.
  ASSERT_TRUE(RunUntil([&] { return hero.size() == 1 && server_.Hits("/and/ab/gone.assetbundle") == 1; }));
  Frames(5);
  ASSERT_TRUE(LoadedValue::As<platform::TextAsset>(hero[0].value));
  EXPECT_EQ(std::any_cast<int>(hero[0].param), 1);
  EXPECT_TRUE(gone.empty());
  EXPECT_EQ(resolver_->cached, std::vector<std::string>{"ab/hero.assetbundle"});

  // Managed now: the second load answers synchronously, before returning.
  std::vector<Call> again;
  const std::any managed = net().LoadGameAsset("hero", Recorder(again), 4, "battle", false, true, 5);
  EXPECT_TRUE(managed.has_value());
  ASSERT_EQ(again.size(), 1u);
  // Compares pointers: the second load hands out the very object the first one did, not another
  // copy.
  EXPECT_EQ(LoadedValue::As<platform::TextAsset>(again[0].value), LoadedValue::As<platform::TextAsset>(hero[0].value));
}

// The notification hears failures too, but only a bundle that arrived marks
// its record as cached; a managed dependency is confirmed at once.
TEST_F(NetLoadDataTest, DependencyNotificationsAndTheCacheMark) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  server_.Put("/and/ab/dep.assetbundle", loader_test::Scrambled(loader_test::TextBundle("dep", {{"first", "d"}})));
  resolver_->urls["ab/dep.assetbundle"] = server_.Url("/and/ab/dep.assetbundle?1");
  resolver_->urls["ab/lost.assetbundle"] = server_.Url("/and/ab/lost.assetbundle?1");
  std::vector<bool> dep, lost, again;
  net().LoadABDependencyPre(
      "ab/dep.assetbundle", [&](bool ok) { dep.push_back(ok); }, false);
  net().LoadABDependencyPre(
      "ab/lost.assetbundle", [&](bool ok) { lost.push_back(ok); }, false);
  ASSERT_TRUE(RunUntil([&] { return dep.size() == 1 && lost.size() == 1; }));
  EXPECT_EQ(dep, std::vector<bool>{true});
  EXPECT_EQ(lost, std::vector<bool>{false});
  EXPECT_EQ(resolver_->cached, std::vector<std::string>{"ab/dep.assetbundle"});

  // The update service now resolves the dependency to its cache copy, the managed key.
  ASSERT_EQ(loader().ManageDict().size(), 1u);
  // Mapping the path to the key under which the loader holds the bundle makes the next request
  // match it, so no download is needed.
  resolver_->urls["ab/dep.assetbundle"] = loader().ManageDict().begin()->first;
  net().LoadABDependencyPre(
      "ab/dep.assetbundle", [&](bool ok) { again.push_back(ok); }, false);
  // No frame runs between the call and this check, so the confirmation must come from inside the
  // call.
  EXPECT_EQ(again, std::vector<bool>{true});
  // Open bundles can be found by name through a static lookup, so the test closes its own before
  // the next one runs.
  if (auto bundle = LoadedValue::Bundle(loader().ManageDict().begin()->second.data)) bundle->Unload(true);
}

TEST_F(NetLoadDataTest, IconsAlwaysAnswerAndTexturesPickTheirCategory) {
  server_.Put("/and/data/i/sword.png.bytes", loader_test::Png(4, 4));
  resolver_->urls["data/i/sword.png.bytes"] = server_.Url("/and/data/i/sword.png.bytes");
  resolver_->urls["data/big/bg.png.bytes"] = server_.Url("/and/data/big/bg.png.bytes");
  resolver_->urls["data/i/gone.png.bytes"] = server_.Url("/and/data/i/gone.png.bytes");
  std::vector<Call> icon, folder, missing, texture, failed;
  net().LoadIconTexture("data/i/gone.png", Recorder(failed), {}, std::nullopt);
  net().LoadIconTexture("data/i/sword.png", Recorder(icon), {}, std::nullopt);
  // Queues are looked up here by the complement of a number: ~9 is -10 and ~8, used for the
  // texture below, is -9, so the two checks name different queues.
  EXPECT_NE(loader().GetQueue(~9), nullptr);  // icons do not wait behind large textures
  // A folder path with stray spaces names no image, so null comes back before the call returns.
  // The unresolved none.png below is answered just as early.
  net().LoadIconTexture(" data/CommonTex/ ", Recorder(folder), {}, std::nullopt);
  EXPECT_EQ(folder.size(), 1u);
  EXPECT_FALSE(folder[0].value.has_value());
  net().LoadIconTexture("data/i/none.png", Recorder(missing), {}, std::nullopt);
  EXPECT_EQ(missing.size(), 1u);
  // Opened before the texture request because the wait below watches for the line its failure
  // logs.
  test_support::ScopedLogCapture capture;
  net().LoadTexture("data/big/bg.png", Recorder(texture), {}, std::nullopt);
  EXPECT_NE(loader().GetQueue(~8), nullptr);
  ASSERT_TRUE(RunUntil([&] {
    return icon.size() == 1 && failed.size() == 1 && capture.Contains("retValue is null！data/big/bg.png.bytes");
  }));
  auto tex = LoadedValue::As<platform::Texture2D>(icon[0].value);
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->format(), platform::TextureFormat::RGBA32);  // desktop platform code under UsePlatformTextureFormat
  EXPECT_TRUE(capture.Contains("data/big/bg.png.bytes"));
  Frames(3);
  ASSERT_EQ(texture.size(), 1u);  // a failed texture answers null, once
  EXPECT_FALSE(texture[0].value.has_value());
  ASSERT_EQ(failed.size(), 1u);  // a failed icon download answers null exactly once
  EXPECT_FALSE(failed[0].value.has_value());
  // Drops the extension of each path part, not just the last: a.png becomes a and b.jpg becomes b.
  EXPECT_EQ(NetLoadData::ReplaceSuffix("a.png/b.jpg"), "a/b");
}

// A texture that does not arrive or does not decode answers its caller with
// null exactly once, so the caller never waits for it.
TEST_F(NetLoadDataTest, TexturesThatFailAnswerNullOnce) {
  server_.Put("/and/data/big/noise.png.bytes", std::string("not an image at all"));
  const std::vector<std::uint8_t> png = loader_test::Png(4, 4);
  // A PNG starts with an 8 byte signature and a 25 byte header chunk, 33 bytes in all, so 40 bytes
  // end inside the next chunk's 8 byte prefix. The data looks like a PNG but holds no pixels.
  server_.Put("/and/data/big/cut.png.bytes", std::vector<std::uint8_t>(png.begin(), png.begin() + 40));
  const struct {
    const char* name;
    const char* path;
  } cases[] = {{"not an image", "data/big/noise.png"},
               {"truncated image", "data/big/cut.png"},
               {"not on the server", "data/big/gone.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.path) + ".bytes";
    resolver_->urls[file] = server_.Url("/and/" + file);
    // Runs each failure through both entry points: LoadTexture takes a path without .bytes and
    // goes through the resolver, while LoadTextureNoBytes gets the finished URL.
    for (bool byPath : {true, false}) {
      std::vector<Call> answers;
      if (byPath) {
        net().LoadTexture(c.path, Recorder(answers), std::string("mine"), std::nullopt);
      } else {
        net().LoadTextureNoBytes(server_.Url("/and/" + file), Recorder(answers), std::string("mine"));
      }
      ASSERT_TRUE(RunUntil([&] { return !answers.empty(); })) << "no answer";
      Frames(3);
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_FALSE(answers[0].value.has_value());
      EXPECT_EQ(std::any_cast<std::string>(answers[0].param), "mine");
    }
  }
  EXPECT_TRUE(resolver_->cached.empty());
}

TEST(NetLoadDataFormatTest, TextureFormatFollowsThePlatformOnlyWhenAsked) {
  // The platform config is global, so it is saved here and put back at the end. The loop uses
  // EXPECT, which does not leave the test, so a mismatch still reaches the restore.
  const platform::ApplicationConfig saved = platform::Application::config();
  struct Case {
    platform::RuntimePlatform platform;
    bool usePlatformFormat;
    std::int32_t expected;
  };
  for (const Case& c : {Case{platform::RuntimePlatform::Android, true, platform::TextureFormat::ASTC_8x8},
                        Case{platform::RuntimePlatform::IPhonePlayer, true, platform::TextureFormat::ASTC_8x8},
                        Case{platform::RuntimePlatform::WindowsPlayer, true, platform::TextureFormat::DXT5},
                        Case{platform::RuntimePlatform::LinuxPlayer, true, platform::TextureFormat::RGBA32},
                        Case{platform::RuntimePlatform::Android, false, 0}}) {
    platform::ApplicationConfig config = saved;
    config.platform = c.platform;
    platform::Application::Configure(config);
    GameSettings::UsePlatformTextureFormat = c.usePlatformFormat;
    // A new LoadInfo for each case keeps the format set by one case from leaking into the next;
    // with the flag off, Android must end at 0 instead of ASTC_8x8.
    VardelEngine::LoadInfo info("x.png.bytes", VardelEngine::WWWEnum::TEXTURE, 8);
    NetLoadData::ParseTextureFormat(info);
    EXPECT_EQ(info.TextureFormat, c.expected)
        << platform::RuntimePlatformName(c.platform) << " " << c.usePlatformFormat;
  }
  platform::Application::Configure(saved);
}

TEST_F(NetLoadDataTest, AudioBundlesStayOpenUnlessTheSwitchSaysOtherwise) {
  for (bool releaseContainer : {false, true}) {
    SCOPED_TRACE(releaseContainer);
    // Different names keep the lookup by name below from finding the bundle of the other round.
    const std::string name = releaseContainer ? "released" : "kept";
    server_.Put("/and/ab/" + name + ".assetbundle", loader_test::TextBundle(name, {{"clip", "a"}}));
    resolver_->urls["ab/" + name + ".assetbundle"] = server_.Url("/and/ab/" + name + ".assetbundle");
    GameSettings::AudioBundleUseUnloadFalse = releaseContainer;
    std::vector<Call> clip;
    net().LoadGameAudioAsset(name, Recorder(clip), {}, std::nullopt, false, false, 14);
    // Reset right after the call and before any frame runs, so the test also requires the switch
    // to be read when the load is requested, not when the bundle arrives.
    GameSettings::AudioBundleUseUnloadFalse = false;
    ASSERT_TRUE(RunUntil([&] { return clip.size() == 1; }));
    EXPECT_TRUE(LoadedValue::As<platform::TextAsset>(clip[0].value));
    const auto open = platform::AssetBundle::FindLoaded(name);
    // With the switch on, the bundle is closed although the clip was delivered; with it off, the
    // bundle stays open and the test has to unload it.
    EXPECT_EQ(open != nullptr, !releaseContainer);
    if (open) open->Unload(true);
  }
}

}  // namespace
}  // namespace InterSource
