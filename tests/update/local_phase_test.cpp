// The local phase over real files: each file missing, empty, corrupt and
// valid, the order of the reads, and the callback that always comes once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/channel_agent.h"
#include "content_pipeline/content_pipeline.h"
#include "platform/files/document_limits.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "update/support/update_fixture.h"

namespace update_test {
namespace {

using VardelEngine::AssetsManager;

// These tests fill the package and data folders with a complete set of files, run the local phase,
// and compare the state it leaves behind: the asset dictionaries, the version, the game settings
// and the channel fields. One run takes all files intact and reads the order from the log, one
// spoils a single file at a time, and one swaps the channel configuration. Much of that state is
// global and outlives a run, so a test sets the values it depends on just before calling
// RunLocalPhase.
class LocalPhaseTest : public UpdateFixture {
 public:
  using UpdateFixture::assets;

 protected:
  // A package tree from the pipeline, a data-folder version and cache manifest.
  void WriteValidFiles() {
    std::string error;
    ASSERT_TRUE(content_pipeline::WriteSampleContent(temp_.path() + "/content", &error)) << error;
    content_pipeline::Options options;
    options.contentFolder = temp_.path() + "/content";
    // Differs from the version written to the data folder below only in its last two digits (07
    // against 00), so a check of config::assetsVersion can tell which copy was read.
    options.version = "1.0.0.2026122407";
    options.serverOut = temp_.path() + "/server";
    options.packageOut = temp_.path() + "/package";
    options.packagePrefixes = {"ab/ui/", "patch/"};
    options.demo = true;
    options.channelId = "pc7";
    options.initUrl = "http://127.0.0.1:1/init.php,example.test";
    options.reportUrl = "http://127.0.0.1:1/report.php";
    ASSERT_TRUE(content_pipeline::Build(options, nullptr, &error)) << error;
    // The obb manifest is written by hand, after Build, with exactly one record; the tests count
    // on that number, as they do for the cache manifest below.
    Write(package_ + "and/obbunpack.json", R"([{"n":"o","m":"1","p":"obb/o.bin","f":1,"s":1}])");
    Write(data_ + "version.txt", "1.0.0.2026122400");
    Write(data_ + "unpackCache.json", R"([{"n":"h","m":"9","p":"ab/hero.assetbundle","a":"","f":1,"s":5}])");
  }
};

TEST_F(LocalPhaseTest, ReadsEveryFileInOrderAndCallsBackOnce) {
  WriteValidFiles();
  GameSettings::isUseObb = true;
  VardelEngine::GameHttpManager::SetDemoBuild(true);
  test_support::ScopedLogCapture capture;
  int calls = 0;
  ASSERT_TRUE(RunLocalPhase(&calls));
  EXPECT_EQ(calls, 1);
  // Log lines are reduced to the steps they contain, in log order. Comparing the whole list then
  // catches a step that is missing, repeated or out of place. The trailing colons matter: they
  // keep "本地资源版本号:" from also matching the line with "本地资源版本号地址:".
  std::vector<std::string> order;
  const std::vector<std::string> steps = {"本地资源版本号地址:",
                                          "本地缓存资源信息地址:",
                                          "本地资源版本号:",
                                          "本地Streaming资源版本信息地址:",
                                          "本地obb资源版本信息地址:",
                                          "本地ChannelStreaming资源版本信息地址:",
                                          "本地PreLoadConfig资源版本信息地址:",
                                          "本地资源文件加载完成，回调成功方法！"};
  for (const auto& line : capture.Lines()) {
    for (const std::string& step : steps) {
      if (line.message.find(step) != std::string::npos) order.push_back(step);
    }
  }
  EXPECT_EQ(order, steps);
  EXPECT_EQ(config::assetsVersion, "1.0.0.2026122400");  // the data folder's copy wins
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Count(), 1u);
  EXPECT_EQ(assets().PackageAssetsDataDic.Count(), 2u);
  EXPECT_EQ(assets().ObbUnpackAssetsDataDic.Count(), 1u);
  EXPECT_TRUE(GameSettings::IS_VOK_DEMO());
  EXPECT_EQ(Zad::ChannelAgent::mPcChannelID, "pc7");
  // The comma and the host after it are part of the value: the text must arrive whole, not split.
  EXPECT_EQ(Zad::ChannelAgent::mPcInitUrl, "http://127.0.0.1:1/init.php,example.test");
  EXPECT_EQ(Zad::ChannelAgent::mPcReportUrl, "http://127.0.0.1:1/report.php");
  EXPECT_EQ(assets().GetPreLoadConfigConfig("Retry"), "重试");
  // An unknown key gives an empty optional, which a caller can tell from a configured empty text.
  EXPECT_FALSE(assets().GetPreLoadConfigConfig("No_Such_Key").has_value());
}

TEST_F(LocalPhaseTest, EachFileMissingEmptyCorruptTooDeepTooLongOrValid) {
  struct File {
    std::string name;
    std::string path;         // below the temporary folder
    std::string corrupt;      // empty: any text is valid
    std::string missingLine;  // logged when missing or empty
    // Logged for the corrupt and deep states; left empty for the version row, which skips both.
    std::string corruptLine;
    // Takes the fixture as an argument, so the lambdas in the table reach assets() through the
    // public using declaration of the class.
    std::function<bool(LocalPhaseTest&)> loaded;  // the valid file's effect
    // Rows share kinds: three are Manifest and two are Config, so lowering one bound affects
    // several files.
    platform::DocumentKind kind;                  // the bound of its size
    bool json = true;                             // nested too deep, it is corrupt
  };
  // The corrupt texts cover two failures. Those of cache and obb are JSON cut short; those of
  // package, channel and preload are well-formed JSON of the wrong shape, such as numbers where
  // the channel list has objects.
  const std::vector<File> files = {
      {"version", "data/version.txt", "", "Local_Version_File is null!", "",
       [](LocalPhaseTest&) { return config::assetsVersion == "1.0.0.2026122400"; }, platform::DocumentKind::VersionText,
       false},
      {"cache", "data/unpackCache.json", "[{\"p\":", "本地缓存资源版本信息是空！", "本地缓存资源版本信息获取失败--->>",
       [](LocalPhaseTest& t) { return t.assets().LocalUnpackAssetsDataDic.Count() == 1; },
       platform::DocumentKind::Manifest},
      {"package", "package/and/unpack.json", "{\"p\":1}", "本地Streaming资源版本信息获取失败",
       "ParseAssetsUpdateFileJson(解析文件失败)",
       [](LocalPhaseTest& t) { return t.assets().PackageAssetsDataDic.Count() == 2; },
       platform::DocumentKind::Manifest},
      {"obb", "package/and/obbunpack.json", "[[", "本地缓存的obb资源版本信息是空的！obbunpack.json",
       "ParseAssetsUpdateFileJson(解析文件失败)",
       [](LocalPhaseTest& t) { return t.assets().ObbUnpackAssetsDataDic.Count() == 1; },
       platform::DocumentKind::Manifest},
      {"channel", "package/channelassets/assetsconfig.json", "[1,2]", "本地ChannelStreaming资源版本信息获取失败",
       "ParseChannelAssetsUpdateFileJson(解析文件失败)",
       [](LocalPhaseTest& t) { return t.assets().ChannelAssetsConfigDataDic.size() == 4; },
       platform::DocumentKind::Config},
      {"preload", "package/channelassets/pre_load_configuration.json", R"({"Retry":{"text":"x"}})",
       "本地PreLoadConfig资源版本信息获取失败", "ParsePreLoadConfigFileJson(解析文件失败)",
       [](LocalPhaseTest& t) { return t.assets().GetPreLoadConfigConfig("Retry").has_value(); },
       platform::DocumentKind::Config},
  };
  for (const File& file : files) {
    // Five JSON files go through all six states and the version file through four, which makes 34
    // runs.
    for (const std::string state : {"missing", "empty", "corrupt", "deep", "oversized", "valid"}) {
      if (state == "corrupt" && file.corrupt.empty()) continue;
      if (state == "deep" && !file.json) continue;
      SCOPED_TRACE(file.name + " " + state);
      // Both folders are emptied and written anew for each state, so the damage of the last round
      // cannot leak into this one. The damage comes after WriteValidFiles, which would otherwise
      // overwrite it.
      std::filesystem::remove_all(data_);
      std::filesystem::remove_all(package_);
      WriteValidFiles();
      const std::string path = temp_.path() + "/" + file.path;
      // The package has a version file too; it is removed so that it cannot stand in for the
      // damaged copy in the data folder.
      if (file.name == "version") std::filesystem::remove(package_ + "and/version.txt");
      if (state == "missing") std::filesystem::remove(path);
      if (state == "empty") Write(path, "");
      if (state == "corrupt") Write(path, file.corrupt);
      // The brackets balance, so depth is the only thing wrong. The 300000 bytes must also stay
      // within the normal size bound, or the missing line would be logged instead of the corrupt
      // one.
      if (state == "deep") Write(path, std::string(150000, '[') + std::string(150000, ']'));
      // Has to come before the bound is lowered, because DocumentLimits is reached through
      // player_. Eight bytes is less than any of the valid files, even the 16-character version.
      StartPlayer();
      // Past its bound a file is read as missing, whatever it holds.
      if (state == "oversized") player_->Service<platform::DocumentLimits>().SetMaxBytes(file.kind, 8);
      // Clears the version left by the previous round, which would otherwise make a missing file
      // look loaded.
      config::assetsVersion = "0";
      GameSettings::isUseObb = true;
      test_support::ScopedLogCapture capture;
      int calls = 0;
      // Holds for every state: a damaged file costs its own data and a log line, but the phase
      // still succeeds.
      ASSERT_TRUE(RunLocalPhase(&calls));
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(file.loaded(*this), state == "valid");
      if (state == "missing" || state == "empty" || state == "oversized") {
        EXPECT_TRUE(capture.Contains(file.missingLine));
      }
      if (state == "corrupt" || state == "deep") {
        EXPECT_TRUE(capture.Contains(file.corruptLine));
      }
      // The other files were read all the same.
      for (const File& other : files) {
        // An oversized file lowers the bound for its whole kind. With cache oversized, package and
        // obb are refused as well, so only version, channel and preload are checked here.
        if (&other != &file && !(state == "oversized" && other.kind == file.kind)) {
          EXPECT_TRUE(other.loaded(*this)) << other.name;
        }
      }
    }
  }
}

TEST_F(LocalPhaseTest, ChannelConfigurationWithoutTheDemoEntrySwitchesTheFlagOff) {
  WriteValidFiles();
  Write(package_ + "channelassets/assetsconfig.json", R"([{"name":"Intranet","path":"1","effect":""}])");
  // The build itself is marked as demo, as in the first test, where the flag ends up true. Here it
  // must end up false, so the mark alone does not decide it.
  VardelEngine::GameHttpManager::SetDemoBuild(true);
  ASSERT_TRUE(RunLocalPhase());
  EXPECT_FALSE(GameSettings::IS_VOK_DEMO());
  EXPECT_TRUE(GameSettings::IS_Intranet());
  EXPECT_EQ(GameSettings::PLATFORM_SERVER_PATH, "and/");
}

}  // namespace
}  // namespace update_test
