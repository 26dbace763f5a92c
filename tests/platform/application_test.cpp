/*
 * Checks that streamingAssetsUrl() follows the configured platform: on Android it points inside
 * the package at dataPath, on Linux at the streamingAssetsPath folder.
 */
#include "platform/objects/application.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Application, StreamingAssetsUrlPerPlatform) {
  // The configuration is shared by the whole process, so it is put back at the end.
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
