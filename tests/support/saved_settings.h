// The run-time settings (config), the device's flags and folders
// (GameSettings) and the other process-wide values a test may set (channel
// addresses, the report address, the module key, the HTTP defaults, the
// crash report id, the cached-file check budget) as a test found them: saved
// when made, put back when destroyed, so whatever a test sets there never
// reaches the next test.
//
//   class MyTest : public ::testing::Test {
//     test_support::SavedSettings settings_;   // first: restores last
//   };
#pragma once

#include <tuple>

#include "loader/config.h"
#include "loader/game_settings.h"
#include "platform/http/http_client.h"

// A test program sees the headers of the layers it links and no others: each
// layer's values are saved where that layer is there.
#if __has_include("bridge/channel_agent.h")
#include "bridge/channel_agent.h"
#include "bridge/game_sdk_manager.h"
#define VARDEL_SAVED_BRIDGE 1
#endif
#if __has_include("update/game_http_manager.h")
#include "update/assets_manager.h"
#include "update/game_http_manager.h"
#include "update/game_http_reported_manager.h"
#define VARDEL_SAVED_UPDATE 1
#endif
#if __has_include("boot/desktop_channel.h")
#include "boot/desktop_channel.h"
#include "boot/module_image_check.h"
#define VARDEL_SAVED_BOOT 1
#endif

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

// The process-wide values outside config and GameSettings that tests set,
// layer by layer.
inline auto StaticFields() {
  auto http = std::tie(platform::HttpClient::Defaults());
#ifdef VARDEL_SAVED_BRIDGE
  auto bridge = std::tie(Zad::ChannelAgent::mPcChannelID, Zad::ChannelAgent::mPcInitUrl,
                         Zad::ChannelAgent::mPcReportUrl, GameSdkManager::CrashReportAppId);
#else
  std::tuple<> bridge;
#endif
#ifdef VARDEL_SAVED_UPDATE
  auto update =
      std::tie(VardelEngine::GameHttpReportedManager::gamereporturl, VardelEngine::GameHttpManager::StreamDownloadAbove,
               VardelEngine::AssetsManager::VerifyCachedMd5Bytes);
#else
  std::tuple<> update;
#endif
#ifdef VARDEL_SAVED_BOOT
  auto boot = std::tie(DesktopChannel::initUrl, DesktopChannel::reportUrl, ModuleImageCheck::PublicKeyHex);
#else
  std::tuple<> boot;
#endif
  return std::tuple_cat(http, bridge, update, boot);
}

inline auto SavedFields() { return std::tuple_cat(SettingFields(), StaticFields()); }

class SavedSettings {
 public:
  SavedSettings() : saved_(SavedFields()) {}
  ~SavedSettings() { SavedFields() = saved_; }
  SavedSettings(const SavedSettings&) = delete;
  SavedSettings& operator=(const SavedSettings&) = delete;

 private:
  using Values = decltype(std::apply([](auto&... field) { return std::make_tuple(field...); }, SavedFields()));
  Values saved_;
};

}  // namespace test_support
