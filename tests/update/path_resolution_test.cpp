// Path resolution with the real AssetsManager: package -> expansion file ->
// cache -> server, and the typed loader reaching it as its resolver.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "loader/asset_path_resolver.h"
#include "loader/loaded_value.h"
#include "loader/net_load_data.h"
#include "platform/objects/game_object.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "update/cache_file_index.h"
#include "update/manifest_compare.h"
#include "update/support/update_fixture.h"

namespace update_test {
namespace {

using VardelEngine::UnpackAssetsData;

class PathResolutionTest : public UpdateFixture {
 protected:
  void SetUp() override {
    config::assetsURL = "http://127.0.0.1:9/v1/";
    GameSettings::OBB_PLATFORM_PATH_D = temp_.path() + "/obb/";
  }
  // Records of 5-byte files, the size Cache writes.
  static UnpackAssetsData R(const std::string& p, const std::string& m, const std::string& a = "", int f = 1) {
    return UnpackAssetsData{p, m, p, a, f, 5};
  }
  void Cache(const std::string& p, const std::string& m, bool onDisk) {
    assets().LocalUnpackAssetsDataDic.Set(R(p, m));
    if (onDisk) Write(data_ + "cache/" + p, "bytes");
  }
};

TEST_F(PathResolutionTest, PackageThenExpansionThenCacheThenServer) {
  auto& a = assets();
  a.ServerUnpackAssetsDataDic.Set(R("same", "2"));
  a.PackageAssetsDataDic.Set(R("same", "2"));
  Cache("same", "2", true);  // the package wins even over a current cache copy
  a.ServerUnpackAssetsDataDic.Set(R("cached", "2"));
  a.PackageAssetsDataDic.Set(R("cached", "1"));
  a.ObbUnpackAssetsDataDic.Set(R("cached", "2"));  // not consulted: the package has the path
  Cache("cached", "2", true);
  a.ServerUnpackAssetsDataDic.Set(R("deleted", "2"));
  Cache("deleted", "2", false);
  a.ServerUnpackAssetsDataDic.Set(R("obb", "2"));
  a.ObbUnpackAssetsDataDic.Set(R("obb", "2"));
  a.PackageAssetsDataDic.Set(R("packageonly", "old", "renamed.bin"));
  a.ObbUnpackAssetsDataDic.Set(R("obbonly", "x"));
  a.ServerUnpackAssetsDataDic.Set(R("stale", "3"));
  Cache("stale", "2", true);

  const std::string cacheUrl = "file:///" + data_ + "cache/";
  struct Case {
    std::string path;
    std::optional<std::string> url;
    bool isSave;
  };
  for (const Case& c : {Case{"same", package_ + "and/same", false}, Case{"cached", cacheUrl + "cached", false},
                        Case{"deleted", "http://127.0.0.1:9/v1/deleted?2", true},
                        Case{"obb", "file:///" + temp_.path() + "/obb/obb", false},
                        Case{"packageonly", package_ + "and/renamed.bin", false},
                        Case{"obbonly", "file:///" + temp_.path() + "/obb/obbonly", false},
                        Case{"stale", "http://127.0.0.1:9/v1/stale?3", true}, Case{"nowhere", std::nullopt, false}}) {
    SCOPED_TRACE(c.path);
    test_support::ScopedLogCapture capture;
    std::optional<std::string> url = "unset";
    bool isSave = !c.isSave;
    const auto record = a.CheckAssetUrl(c.path, &url, &isSave);
    EXPECT_EQ(url, c.url);
    EXPECT_EQ(isSave, c.isSave);
    EXPECT_EQ(record != nullptr, c.url.has_value());
    if (!c.url) {
      EXPECT_TRUE(capture.Contains("全世界找不到该资源。。。。。。。。。。nowhere"));
    }
    // The loader asks the same through its resolver.
    const auto resolution = VardelEngine::AssetPathResolver::Check(c.path);
    EXPECT_EQ(resolution.finalPath, c.url);
  }

  // The comparison treats a matching cache record whose file is gone as absent.
  a.ServerUnpackAssetsDataDic.Set(R("ondemand", "9", "", 0));
  const VardelEngine::NeedList needDown = a.NeedDownloadList();
  a.ClearServerUnpackAssetsDic();  // the list keeps what it points into
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < needDown.Count(); ++i) paths.push_back(needDown.Record(i)->p);
  EXPECT_EQ(paths, (std::vector<std::string>{"deleted", "stale"}));
  EXPECT_EQ(needDown.TotalSize(), 10);
  // The listing and the per-file test agree.
  const auto files = VardelEngine::CacheFileIndex::Scan(data_ + "cache/", a.LocalUnpackAssetsDataDic);
  for (const char* p : {"same", "cached", "deleted", "stale", "nowhere"}) {
    EXPECT_EQ(files.Contains(std::string_view(p)), VardelEngine::AssetsManager::IsCacheFilePresent(p)) << p;
  }
}

TEST_F(PathResolutionTest, CacheAddressesOnTheIPhoneStartWithTwoSlashes) {
  // The restart replaces the player from the constructor, so the records are set after it. The
  // server address from SetUp is a static and stays.
  StartPlayer(platform::RuntimePlatform::IPhonePlayer);
  assets().ServerUnpackAssetsDataDic.Set(R("ab/a", "1"));
  Cache("ab/a", "1", true);
  std::optional<std::string> url;
  // Starts as true to show that a cache hit switches it off.
  bool isSave = true;
  assets().CheckAssetUrl("ab/a", &url, &isSave);
  EXPECT_EQ(url, "file://" + data_ + "cache/ab/a");
  EXPECT_FALSE(isSave);
  EXPECT_EQ(assets().GetAssetsUpdateUrl("7"), "http://127.0.0.1:9/v1/unpackServer.json?7");
}

// The typed loader resolves through the manager and reads the cache copy.
TEST_F(PathResolutionTest, TypedLoadsReadTheResolvedCopy) {
  assets().ServerUnpackAssetsDataDic.Set(R("ab/game.dll", "1"));
  Cache("ab/game.dll", "1", true);
  std::vector<std::string> got;
  // The request says "game.dll" while the records are kept under "ab/game.dll", so the loader has
  // to add the folder before it asks the resolver.
  InterSource::NetLoadData::_instance().LoadDllBytes(
      "game.dll", VardelEngine::LoadCallback::Lambda([&got](const std::any& value, const std::any&) {
        // A value that holds no bytes adds nothing, and the wait below would then run into its
        // time limit.
        if (auto bytes = VardelEngine::LoadedValue::Bytes(value)) got.emplace_back(bytes->begin(), bytes->end());
      }),
      {});
  ASSERT_TRUE(RunUntil([&got] { return !got.empty(); }));
  EXPECT_EQ(got.front(), "bytes");

  // Once the manager is gone the loader finds no address.
  platform::DestroyImmediate(assets().gameObject());
  EXPECT_EQ(VardelEngine::AssetPathResolver::Current(), nullptr);
}

}  // namespace
}  // namespace update_test
