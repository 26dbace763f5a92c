#include "boot/game_config_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "loader/loader.h"
#include "platform/application.h"
#include "platform/console_log.h"
#include "platform/game_object.h"
#include "platform/player.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

// Runs first in this file: nothing has created the settings component yet.
TEST(GameConfigManagerStaticsTest, BeforeTheCreationStep) {
  for (const std::string* path : {&GameConfigManager::PLATFORM_PATH, &GameConfigManager::PLATFORM_SERVER_PATH,
                                  &GameConfigManager::APP_PATH_D, &GameConfigManager::STREAM_PATH_D,
                                  &GameConfigManager::STREAM_PLATFORM_PATH_D, &GameConfigManager::STREAM_PLATFORM_PATH,
                                  &GameConfigManager::OBB_PLATFORM_PATH_D}) {
    EXPECT_EQ(*path, "");
  }
  EXPECT_EQ(GameConfigManager::ASSET_CACHE_NAME_D, "cache/");
  EXPECT_EQ(GameConfigManager::DEFAULT_ASSET_CACHE_NAME, "cache");
  EXPECT_EQ(GameConfigManager::configName, "/GameConfig.txt");
  EXPECT_TRUE(GameConfigManager::UsePlatformTextureFormat);
  EXPECT_FALSE(GameConfigManager::AudioBundleUseUnloadFalse);
  EXPECT_FALSE(GameConfigManager::isUseObb);
  EXPECT_FALSE(GameConfigManager::IS_VOK_DEMO());
  EXPECT_FALSE(GameConfigManager::IS_Intranet());
}

class GameConfigManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = platform::Application::config();
    platform::ApplicationConfig config = saved;
    config.platform = platform::RuntimePlatform::WindowsPlayer;
    config.persistentDataPath = data.path();
    config.streamingAssetsPath = data.path() + "/package";
    config.dataPath = data.path() + "/app";
    platform::Application::Configure(config);
    VardelEngine::Engine::Instance().ResetForTesting();
    VardelEngine::Loader::ResetForTesting();
  }
  void TearDown() override {
    VardelEngine::Loader::ResetForTesting();
    VardelEngine::Engine::Instance().ResetForTesting();
    GameConfigManager::SET_VOK_DEMO(false);
    platform::Application::Configure(saved);
  }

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
  test_support::ScopedLogCapture capture;
  GameConfigManager* settings = GameConfigManager::_instance();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->gameObject()->name(), "GameConfigManager");
  EXPECT_EQ(GameConfigManager::_instance(), settings);
  EXPECT_EQ(GameConfigManager::PLATFORM_PATH, "and/");
  EXPECT_EQ(GameConfigManager::APP_PATH_D, data.path() + "/");
  EXPECT_EQ(GameConfigManager::STREAM_PATH_D, data.path() + "/package/");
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
  platform::ApplicationConfig config = platform::Application::config();
  config.platform = platform::RuntimePlatform::Android;
  platform::Application::Configure(config);
  GameConfigManager::_instance();
  EXPECT_EQ(GameConfigManager::STREAM_PATH_D, platform::Application::streamingAssetsUrl() + "/");
  EXPECT_EQ(GameConfigManager::STREAM_PATH_D.rfind("jar:file://", 0), 0u);
}

TEST_F(GameConfigManagerTest, DemoBuildWritesTheDebugLines) {
  GameConfigManager::SET_VOK_DEMO(true);
  EXPECT_TRUE(GameConfigManager::IS_VOK_DEMO());
  test_support::ScopedLogCapture capture;
  GameConfigManager::_instance();
  GameConfigManager::SaveLoaderPath();
  for (const char* line : {"GameConfigManager Awake!", "APP_PATH_D----------> ", "STREAM_PATH_D----------> ",
                           "STREAM_PLATFORM_PATH_D----------> ", "STREAM_PLATFORM_PATH----------> ",
                           "InitLoader缓存目录: ", "SaveLoaderPath缓存目录: "}) {
    EXPECT_TRUE(capture.Contains(line)) << line;
  }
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
  for (const Case& c : {Case{platform::RuntimePlatform::WindowsPlayer, "windows"},
                        Case{platform::RuntimePlatform::IPhonePlayer, "ios"},
                        Case{platform::RuntimePlatform::Android, "android"},
                        Case{platform::RuntimePlatform::LinuxPlayer, "unknown"}}) {
    EXPECT_EQ(GameConfigManager::OsName(c.platform), c.name);
  }
  EXPECT_EQ(GameConfigManager::GetOs(), "windows");
}

TEST_F(GameConfigManagerTest, ToolPathsFromTheConfigFile) {
  struct Case {
    const char* text;
    const char* exportJson;
    const char* excel;
  };
  for (const Case& c : {
           Case{"  D:\\work\\json  # export\nskip\n\tE:\\excel\\cfg #x\n", "D:/work/json", "E:/excel/cfg"},
           Case{"/plain/path\r\nsecond\r\n", "/plain/path", ""},
           Case{"\xEF\xBB\xBF" "D:\\json\nb\nc\n", "D:/json", "c"},
           Case{"#only comment\n\n   \n", "", ""},
           Case{"", "", ""},
       }) {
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
  EXPECT_EQ(GameConfigManager::GetExportJsonPath(), "");
  EXPECT_TRUE(capture.Contains("GameConfig.txt"));
}

}  // namespace
