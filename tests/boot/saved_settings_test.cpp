#include "support/saved_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What one test sets of the process-wide values is gone once its saved
// settings go, whichever layer the value belongs to.
TEST(SavedSettingsTest, PutsBackEveryValueATestSets) {
  const std::string initUrl = DesktopChannel::initUrl;
  const std::string channel = Zad::ChannelAgent::mPcChannelID;
  const std::string report = VardelEngine::GameHttpReportedManager::gamereporturl;
  const std::string key = ModuleImageCheck::PublicKeyHex;
  const std::string appId = GameSdkManager::CrashReportAppId;
  const std::size_t maxBody = platform::HttpClient::Defaults().maxBodyBytes;
  const std::int64_t budget = VardelEngine::AssetsManager::VerifyCachedMd5Bytes;
  const std::string version = config::assetsVersion;
  {
    const test_support::SavedSettings settings;
    DesktopChannel::initUrl = "http://127.0.0.1:1/q.php";
    Zad::ChannelAgent::mPcChannelID = "pc9";
    VardelEngine::GameHttpReportedManager::gamereporturl = "http://127.0.0.1:1/r.php";
    ModuleImageCheck::PublicKeyHex = std::string(64, 'a');
    GameSdkManager::CrashReportAppId.clear();
    platform::HttpClient::Defaults().maxBodyBytes = 7;
    VardelEngine::AssetsManager::VerifyCachedMd5Bytes = 0;
    config::assetsVersion = "9.9.9";
  }
  EXPECT_EQ(DesktopChannel::initUrl, initUrl);
  EXPECT_EQ(Zad::ChannelAgent::mPcChannelID, channel);
  EXPECT_EQ(VardelEngine::GameHttpReportedManager::gamereporturl, report);
  EXPECT_EQ(ModuleImageCheck::PublicKeyHex, key);
  EXPECT_EQ(GameSdkManager::CrashReportAppId, appId);
  EXPECT_EQ(platform::HttpClient::Defaults().maxBodyBytes, maxBody);
  EXPECT_EQ(VardelEngine::AssetsManager::VerifyCachedMd5Bytes, budget);
  EXPECT_EQ(config::assetsVersion, version);
}

}  // namespace
