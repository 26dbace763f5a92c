#include <gtest/gtest.h>

#include <fstream>

#include "platform/application.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

TEST(ApplicationConfig, ArgumentsAndConfigFile) {
  test_support::TempFolder folder;
  const std::string file = folder.path() + "/player.conf";
  std::ofstream(file) << "# desktop settings\nplatform = Android\nversion=2.3.4\n\nstreaming=/opt/assets\n";
  ApplicationConfig config = ApplicationConfig::Defaults();
  std::vector<std::string> rest;
  std::string error;
  ASSERT_TRUE(config.ApplyArguments({"--config", file, "--data=" + folder.path(), "--log", "x"}, &rest, &error))
      << error;
  EXPECT_EQ(config.platform, RuntimePlatform::Android);
  EXPECT_EQ(config.version, "2.3.4");
  EXPECT_EQ(config.streamingAssetsPath, "/opt/assets");
  EXPECT_EQ(config.persistentDataPath, folder.path());
  EXPECT_EQ(rest, (std::vector<std::string>{"--log", "x"}));
}

TEST(ApplicationConfig, BadInputIsAnError) {
  test_support::TempFolder folder;
  const std::string bad = folder.path() + "/bad.conf";
  std::ofstream(bad) << "platform Android\n";
  const std::vector<std::vector<std::string>> cases = {
      {"--platform", "Amiga"}, {"--data"}, {"--config", folder.path() + "/missing.conf"}, {"--config", bad}};
  for (const auto& arguments : cases) {
    ApplicationConfig config;
    std::string error;
    EXPECT_FALSE(config.ApplyArguments(arguments, nullptr, &error)) << arguments[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(Application, StreamingAssetsUrlPerPlatform) {
  const ApplicationConfig saved = Application::config();
  ApplicationConfig config;
  config.dataPath = "/data/app/base.apk";
  config.streamingAssetsPath = "/opt/game/StreamingAssets";
  config.platform = RuntimePlatform::Android;
  Application::Configure(config);
  EXPECT_EQ(Application::streamingAssetsUrl(), "jar:file:///data/app/base.apk!/assets");
  config.platform = RuntimePlatform::LinuxPlayer;
  Application::Configure(config);
  EXPECT_EQ(Application::streamingAssetsUrl(), "file:///opt/game/StreamingAssets");
  Application::Configure(saved);
}

}  // namespace
}  // namespace platform
