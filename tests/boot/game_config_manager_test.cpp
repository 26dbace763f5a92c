/*
 * Checks the static paths and switches of GameConfigManager, the loader it initialises and the
 * tool paths it reads from a text file. The creation step behind `_instance()` derives the paths
 * from the Application configuration, so a test sets platform and folders first and reads the
 * statics afterwards. Statics and configuration are shared by the whole process: the fixture
 * restores the configuration and resets the demonstration switch, while the starting values are
 * checked in a separate process.
 */
#include "boot/game_config_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loader/loader.h"
#include "platform/http/http_client.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

// The statics as the process starts. Other tests run the creation step, so
// the check runs in a fresh copy of this program (a "threadsafe" death test
// re-executes it from the start and runs only this test).
TEST(GameConfigManagerStaticsTest, BeforeTheCreationStep) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child process, where a failed EXPECT would not count for the parent.
  // Mismatches are collected and printed to standard error instead, and the exit code carries the
  // verdict: 0 for none, 1 otherwise.
  EXPECT_EXIT(
      {
        std::vector<std::string> wrong;
        for (const std::string* path :
             {&GameConfigManager::PLATFORM_PATH, &GameConfigManager::PLATFORM_SERVER_PATH,
              &GameConfigManager::APP_PATH_D, &GameConfigManager::STREAM_PATH_D,
              &GameConfigManager::STREAM_PLATFORM_PATH_D, &GameConfigManager::STREAM_PLATFORM_PATH,
              &GameConfigManager::OBB_PLATFORM_PATH_D}) {
          // The loop has only pointers and no names, so a path that is already set is reported by
          // its value.
          if (!path->empty()) wrong.push_back(*path);
        }
        if (GameConfigManager::ASSET_CACHE_NAME_D != "cache/") wrong.push_back("ASSET_CACHE_NAME_D");
        if (GameConfigManager::DEFAULT_ASSET_CACHE_NAME != "cache") wrong.push_back("DEFAULT_ASSET_CACHE_NAME");
        if (GameConfigManager::configName != "/GameConfig.txt") wrong.push_back("configName");
        if (!GameConfigManager::UsePlatformTextureFormat) wrong.push_back("UsePlatformTextureFormat");
        if (GameConfigManager::AudioBundleUseUnloadFalse) wrong.push_back("AudioBundleUseUnloadFalse");
        if (GameConfigManager::isUseObb) wrong.push_back("isUseObb");
        if (GameConfigManager::IS_VOK_DEMO()) wrong.push_back("VOK_DEMO");
        if (GameConfigManager::IS_Intranet()) wrong.push_back("Intranet");
        for (const std::string& name : wrong) std::fprintf(stderr, "unexpected: %s\n", name.c_str());
        std::exit(wrong.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Gives each test its own temporary folder, clock and player. Members are destroyed in reverse
// order, so the player goes before the clock it points to; keep the clock declared first.
class GameConfigManagerTest : public ::testing::Test {
 protected:
  // Works on a copy of the current configuration, so fields not set here keep their values. The
  // platform is fixed to WindowsPlayer, whatever machine runs the tests.
  void SetUp() override {
    saved = platform::Application::config();
    platform::ApplicationConfig config = saved;
    config.platform = platform::RuntimePlatform::WindowsPlayer;
    config.persistentDataPath = data.path();
    config.streamingAssetsPath = data.path() + "/package";
    config.dataPath = data.path() + "/app";
    platform::Application::Configure(config);
  }
  // The demonstration switch is static and would outlive the test that set it, and the creation
  // test expects no debug lines. The intranet switch is not reset here: its own test turns it off
  // again.
  void TearDown() override {
    GameConfigManager::SET_VOK_DEMO(false);
    platform::Application::Configure(saved);
  }

  // Writes into the `app` folder that SetUp configured as dataPath, replacing an earlier file.
  // Binary mode keeps `\r\n` and the byte order mark exactly as a case gives them.
  void WriteToolConfig(const std::string& text) {
    std::filesystem::create_directories(data.path() + "/app");
    std::ofstream(data.path() + "/app/GameConfig.txt", std::ios::binary) << text;
  }

  test_support::TempFolder data{"settings"};
  platform::ApplicationConfig saved;
  platform::ManualClock clock;
  platform::Player player{&clock};
};

// The creation step sets the paths and initialises the loader once with the
// cache folder; its debug lines are suppressed outside demonstration builds.
TEST_F(GameConfigManagerTest, CreationStepSetsPathsAndInitialisesTheLoader) {
  // Capturing has to start before the first `_instance()` call, or a line logged during creation
  // would be missed.
  test_support::ScopedLogCapture capture;
  GameConfigManager* settings = GameConfigManager::_instance();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->gameObject()->name(), "GameConfigManager");
  EXPECT_EQ(GameConfigManager::_instance(), settings);
  EXPECT_EQ(GameConfigManager::PLATFORM_PATH, "and/");
  EXPECT_EQ(GameConfigManager::APP_PATH_D, data.path() + "/");
  EXPECT_EQ(GameConfigManager::STREAM_PATH_D, data.path() + "/package/");
  // The platform folder is appended to the streaming folder: `<data>/package/` plus `and/`.
  EXPECT_EQ(GameConfigManager::STREAM_PLATFORM_PATH_D, data.path() + "/package/and/");
  EXPECT_EQ(GameConfigManager::STREAM_PLATFORM_PATH, GameConfigManager::STREAM_PLATFORM_PATH_D);
  EXPECT_TRUE(VardelEngine::Loader::Instance().IsInitialed());
  EXPECT_EQ(VardelEngine::Loader::Instance().SavePath(), data.path() + "/cache/");
  EXPECT_FALSE(VardelEngine::Loader::Instance().IsWebGL());
  EXPECT_FALSE(capture.Contains("GameConfigManager Awake!"));
  EXPECT_FALSE(settings->isCanWriteAndroidOutLog);
}

// On Android the streaming-assets folder is a URL into the package.
TEST_F(GameConfigManagerTest, AndroidStreamingPathIsThePackageUrl) {
  // The platform has to change before `_instance()`, because the creation step is what turns it
  // into STREAM_PATH_D.
  platform::ApplicationConfig config = platform::Application::config();
  config.platform = platform::RuntimePlatform::Android;
  platform::Application::Configure(config);
  GameConfigManager::_instance();
  EXPECT_EQ(GameConfigManager::STREAM_PATH_D, platform::Application::streamingAssetsUrl() + "/");
  // `rfind` with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(GameConfigManager::STREAM_PATH_D.rfind("jar:file://", 0), 0u);
}

TEST_F(GameConfigManagerTest, DemoBuildWritesTheDebugLines) {
  // Switched on before `_instance()`, since the creation step writes its lines only once. The
  // switch also turns on the HTTP client's debug log.
  GameConfigManager::SET_VOK_DEMO(true);
  EXPECT_TRUE(GameConfigManager::IS_VOK_DEMO());
  EXPECT_TRUE(platform::HttpClient::Defaults().debugLog);
  test_support::ScopedLogCapture capture;
  GameConfigManager::_instance();
  GameConfigManager::SaveLoaderPath();
  for (const char* line : {"GameConfigManager Awake!", "APP_PATH_D----------> ", "STREAM_PATH_D----------> ",
                           "STREAM_PLATFORM_PATH_D----------> ", "STREAM_PLATFORM_PATH----------> ",
                           "InitLoader缓存目录: ", "SaveLoaderPath缓存目录: "}) {
    EXPECT_TRUE(capture.Contains(line)) << line;
  }
  // The loop above looks for labels only; this line also checks the folder written after one of
  // them.
  EXPECT_TRUE(capture.Contains("SaveLoaderPath缓存目录: " + data.path() + "/cache/"));
}

TEST_F(GameConfigManagerTest, IntranetSetsTheServerPlatformFolder) {
  GameConfigManager::SET_Intranet(true);
  EXPECT_TRUE(GameConfigManager::IS_Intranet());
  EXPECT_EQ(GameConfigManager::PLATFORM_SERVER_PATH, "and/");
  GameConfigManager::SET_Intranet(false);
  EXPECT_FALSE(GameConfigManager::IS_Intranet());
  EXPECT_EQ(GameConfigManager::PLATFORM_SERVER_PATH, "");
}

TEST_F(GameConfigManagerTest, OperatingSystemNames) {
  struct Case {
    platform::RuntimePlatform platform;
    const char* name;
  };
  // LinuxPlayer stands for a platform without a name of its own and gives `unknown`.
  for (const Case& c :
       {Case{platform::RuntimePlatform::WindowsPlayer, "windows"}, Case{platform::RuntimePlatform::IPhonePlayer, "ios"},
        Case{platform::RuntimePlatform::Android, "android"}, Case{platform::RuntimePlatform::LinuxPlayer, "unknown"}}) {
    EXPECT_EQ(GameConfigManager::OsName(c.platform), c.name);
  }
  // Without an argument the configured platform counts, which is WindowsPlayer from SetUp.
  EXPECT_EQ(GameConfigManager::GetOs(), "windows");
}

TEST_F(GameConfigManagerTest, ToolPathsFromTheConfigFile) {
  struct Case {
    const char* text;
    const char* exportJson;
    const char* excel;
  };
  // The first line gives the export path and the third the Excel path. In the first case `
  // D:\work\json  # export` loses its comment and outer spaces and gets forward slashes, giving
  // `D:/work/json`; `skip` is passed over. The other cases cover `\r\n` endings with no third
  // line, a leading byte order mark, lines with nothing but comment or spaces, and an empty file.
  for (const Case& c : {
           Case{"  D:\\work\\json  # export\nskip\n\tE:\\excel\\cfg #x\n", "D:/work/json", "E:/excel/cfg"},
           Case{"/plain/path\r\nsecond\r\n", "/plain/path", ""},
           Case{"\xEF\xBB\xBF"
                "D:\\json\nb\nc\n",
                "D:/json", "c"},
           Case{"#only comment\n\n   \n", "", ""},
           Case{"", "", ""},
       }) {
    // Each pass replaces the file, so the getters have to read it again and not keep an earlier
    // result.
    WriteToolConfig(c.text);
    test_support::ScopedLogCapture capture;
    EXPECT_EQ(GameConfigManager::GetExportJsonPath(), c.exportJson) << c.text;
    // A file without a third line simply has no Excel path.
    test_support::ScopedLogCapture excelLog;
    EXPECT_EQ(GameConfigManager::GetExcelConfigPath(), c.excel) << c.text;
    EXPECT_TRUE(excelLog.Lines().empty()) << c.text;
  }
}

TEST_F(GameConfigManagerTest, MissingToolConfigGivesEmptyTextAndALogLine) {
  test_support::ScopedLogCapture capture;
  // No tool config is written in this test and the folder is its own, so the file is missing.
  // Unlike the empty file above, that has to leave a log line naming it.
  EXPECT_EQ(GameConfigManager::GetExportJsonPath(), "");
  EXPECT_TRUE(capture.Contains("GameConfig.txt"));
}

}  // namespace
