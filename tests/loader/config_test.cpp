/*
 * Checks the start values of the loader's global configuration, the form of its keys, and that the
 * URL scheme is worked out from useHttps at each call. The values are shared by the whole process,
 * so a test that changes one has to put it back.
 */
#include "loader/config.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "loader/build_settings.h"

namespace {

TEST(ConfigTest, Defaults) {
  EXPECT_EQ(config::domainName, VardelEngine::BuildSettings::kDefaultInitDomain);
  EXPECT_EQ(config::serverIP, VardelEngine::BuildSettings::kDefaultLanAddress);
  EXPECT_EQ(config::defaultIP, config::serverIP);
  EXPECT_EQ(config::defaultPort, "80");
  EXPECT_EQ(config::serverThisID, 1001);
  EXPECT_EQ(config::assetsVersion, "0");
  EXPECT_EQ(config::baseAssetsVersion, "0");
  EXPECT_EQ(config::configDomainName, "");
  EXPECT_FALSE(config::SongShen);
  EXPECT_FALSE(config::useHttps);
  EXPECT_EQ(config::tolvanufanli_get_info_url,
            "https://" + std::string(VardelEngine::BuildSettings::kRebateHost) + "/at1/tolvanu_rebate.php");
  ASSERT_EQ(config::giftFetchKey.size(), 32u);
  // The cast matters: std::isxdigit is undefined for a negative char.
  for (char c : config::giftFetchKey) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << c;
}

TEST(ConfigTest, GameModuleKeyIsEighteenAsciiCharacters) {
  const auto key = VardelEngine::BuildSettings::kGameModuleKey;
  ASSERT_EQ(key.size(), 18u);
  // The bounds leave out the space (0x20) and DEL (0x7f), so only visible characters pass.
  for (char c : key) EXPECT_TRUE(c > 0x20 && c < 0x7f) << c;
}

TEST(ConfigTest, SchemeFollowsUseHttpsAtCallTime) {
  EXPECT_EQ(config::GetHttpsUrlTitle(), "http://");
  config::useHttps = true;
  EXPECT_EQ(config::GetHttpsUrlTitle(), "https://");
  // Also restores the default, which the Defaults test relies on if it runs later.
  config::useHttps = false;
  EXPECT_EQ(config::GetHttpsUrlTitle(), "http://");
}

}  // namespace
