// Whether a request is served from the cache folder as the folder really
// is: files the loader wrote, files an earlier loader left, files it
// removed, and the content folder that the update writes by its own means.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loader/asset_path_resolver.h"
#include "loader/download_cache.h"
#include "loader/loaded_value.h"
#include "loader/loader.h"
#include "loader/support/loader_fixture.h"

namespace VardelEngine {
namespace {

using loader_test::Call;
namespace fs = std::filesystem;

// The update's side: it names the content folder and nothing else.
class FolderResolver : public AssetPathResolver {
 public:
  explicit FolderResolver(std::string folder) : folder_(std::move(folder)) {}
  Resolution CheckAssetUrl(const std::string& /*path*/) override { return {}; }
  std::string ForceParsePathIngoreServer(const std::string& path) override { return path; }
  void SetLocalUnpackAssetsData(const std::shared_ptr<UnpackAssetsData>& /*record*/) override {}
  std::string ContentCacheFolder() override { return folder_; }

 private:
  std::string folder_;
};

class LoaderCacheIndexTest : public loader_test::LoaderFixture {
 protected:
  LoaderCacheIndexTest() {
    prefix_ = server_.Url("/and/");
    loader().SetServerPath(prefix_, "");
  }
  std::shared_ptr<LoadInfo> Saved(const std::string& name, std::vector<Call>& calls) {
    auto info = Request(prefix_ + name, WWWEnum::TEXT, calls, 5);
    info->IsSaveFile = true;
    return info;
  }
  // Downloads `name` through the loader, which stores i
  void Download(const std::string& name) {
    server_.Put("/and/" + name, "from the server");
    std::vector<Call> calls;
    loader().Load(Saved(name, calls));
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
    ASSERT_TRUE(fs::is_regular_file(cache_ + "/" + name));
  }
  static void Write(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "on disk";
  }
  // Whether a request for `name` is pointed at its cache file (else it waits in the network queue).
  bool ServedFromCache(const std::string& name) {
    std::vector<Call> calls;
    auto info = Saved(name, calls);
    loader().Load(info);
    const bool local = info->Url == "file:///" + cache_ + "/" + name;
    EXPECT_EQ(info->Category, local ? 5 : ~5) << name;
    server_.Put("/and/" + name, "from the server");
    EXPECT_TRUE(RunUntil([&] { return calls.size() == 1; }));
    return local;
  }
  std::string prefix_;
};

TEST_F(LoaderCacheIndexTest, RequestsSeeTheFolderAsItIs) {
  const struct {
    const char* name;
    bool askedBefore;  // the loader had looked for the file before the change
    std::function<void()> change;
    bool cached;
  } cases[] = {
      {"cached/a.txt", true, [this] { Download("cached/a.txt"); }, true},
      {"never/a.txt", true, [] {}, false},
      {"removed/a.txt", true,
       [this] {
         Download("removed/a.txt");
         loader().Cache().RemoveFile(prefix_ + "removed/a.txt");
       },
       false},
      {"earlier/a.txt", false,
       [this] {
         DownloadCache earlier;  // another loader's cache on the same folder, before this one looks
         earlier.SetSavePath(cache_);
         earlier.SetServerPath(prefix_, "");
         ASSERT_TRUE(earlier.SaveFile(prefix_ + "earlier/a.txt", std::vector<std::uint8_t>{1}));
       },
       true},
      {"link/a.txt", false,
       [this] {
         Write(temp_.path() + "/elsewhere.txt");
         fs::create_directories(cache_ + "/link");
         fs::create_symlink(temp_.path() + "/elsewhere.txt", cache_ + "/link/a.txt");
       },
       false},
      {"folder/a.txt", false, [this] { fs::create_directories(cache_ + "/folder/a.txt"); }, false},
      // Spelled two ways, one file: stored as "dot/a.txt", asked as "dot/./a.txt".
      {"dot/./a.txt", true, [this] { Download("dot/a.txt"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.askedBefore) {
      EXPECT_FALSE(loader().Cache().IsCached(prefix_ + c.name));
    }
    c.change();
    EXPECT_EQ(ServedFromCache(c.name), c.cached);
  }
  // Removed under its other spelling: gone under both.
  loader().Cache().RemoveFile(prefix_ + "dot/./a.txt");
  EXPECT_FALSE(loader().Cache().IsCached(prefix_ + "dot/a.txt"));
}

// The update writes, replaces and removes files of its content folder
// itself; the loader still finds exactly what is there.
TEST_F(LoaderCacheIndexTest, TheUpdatesOwnWritesAndRemovalsAreSeen) {
  AssetPathResolver::Register(std::make_shared<FolderResolver>(cache_ + "/"));
  const std::string file = cache_ + "/up/a.txt";
  EXPECT_FALSE(loader().Cache().IsCached(prefix_ + "up/a.txt"));
  Write(file);
  EXPECT_TRUE(ServedFromCache("up/a.txt"));
  fs::remove(file);
  EXPECT_FALSE(ServedFromCache("up/a.txt"));  // downloaded and stored again
  EXPECT_TRUE(ServedFromCache("up/a.txt"));
  fs::remove(file);
  EXPECT_FALSE(loader().Cache().IsCached(prefix_ + "up/a.txt"));
}

}  // namespace
}  // namespace VardelEngine
