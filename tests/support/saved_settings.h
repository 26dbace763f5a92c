// The run-time settings (config) and the device's flags and folders
// (GameSettings) as a test found them: saved when made, put back when
// destroyed, so whatever a test sets there never reaches the next test.
//
//   class MyTest : public ::testing::Test {
//     test_support::SavedSettings settings_;   // first: restores last
//   };
#pragma once

#include <tuple>

#include "loader/config.h"
#include "loader/game_settings.h"

namespace test_support {

// Every field the layers may rewrite (config::domainName is a constant).
inline auto SettingFields() {
  return std::tie(config::configDomainName, config::SongShen, config::serverIP, config::defaultIP, config::defaultPort,
                  config::serverVerify, config::serverThisID, config::assetsVersion, config::baseAssetsVersion,
                  config::assetsURL, config::assetsURL2, config::giftFetchUrl, config::giftFetchKey,
                  config::logReportUrl, config::logReportDataUrl, config::noticeQueryUrl, config::gmReportUrl,
                  config::gmActUrl, config::gmActIssueUrl, config::gmActIssueDelUrl, config::gmActIssueLinkUrl,
                  config::uploadUrl, config::rank_info_url, config::webPayUrl, config::rebateUrl, config::filterUrl,
                  config::tolvanu_get_info_url, config::tolvanufanli_get_info_url, config::tolvanu_rebate,
                  config::useHttps, GameSettings::isUseObb, GameSettings::UsePlatformTextureFormat,
                  GameSettings::AudioBundleUseUnloadFalse, GameSettings::VOK_DEMO, GameSettings::isIntranet,
                  GameSettings::PLATFORM_PATH, GameSettings::PLATFORM_SERVER_PATH, GameSettings::APP_PATH_D,
                  GameSettings::STREAM_PATH_D, GameSettings::STREAM_PLATFORM_PATH_D, GameSettings::STREAM_PLATFORM_PATH,
                  GameSettings::ASSET_CACHE_NAME_D, GameSettings::OBB_PLATFORM_PATH_D);
}

class SavedSettings {
 public:
  SavedSettings() : saved_(SettingFields()) {}
  ~SavedSettings() { SettingFields() = saved_; }
  SavedSettings(const SavedSettings&) = delete;
  SavedSettings& operator=(const SavedSettings&) = delete;

 private:
  using Values = decltype(std::apply([](auto&... field) { return std::make_tuple(field...); }, SettingFields()));
  Values saved_;
};

}  // namespace test_support
