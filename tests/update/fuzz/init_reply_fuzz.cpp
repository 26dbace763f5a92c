// Feeds arbitrary bytes to the init reply's parse and to everything that then
// reads what it filled in: a reply is taken or refused, never a crash, however
// deep it nests; every address kept is a web address, the cache folder stays
// a "cache<number>/" folder, the reply writes back as JSON, and the switch,
// server and version queries answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "loader/config.h"
#include "loader/game_settings.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "update/assets_manager.h"
#include "update/game_http_manager.h"
#include "util/vok_json_util.h"

namespace {

bool IsWebAddress(const std::string& url) {
  return url.empty() || url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (platform::Debug::SetQuiet(true), true);
  (void)quiet;
  // Never destroyed: the services it owns would outlive the statics they use at exit.
  static platform::Player& player = *new platform::Player;
  static const std::regex cacheFolder("cache-?[0-9]*/");
  using VardelEngine::GameHttpManager;
  GameHttpManager& http = *GameHttpManager::_instance();
  config::assetsURL = "http://before/";
  config::assetsURL2.clear();
  GameSettings::ASSET_CACHE_NAME_D = "cache/";

  const std::string reply(reinterpret_cast<const char*>(data), size);
  const bool parsed = http.ParseHttpInitJson(reply);
  for (const std::string* address : {&config::assetsURL, &config::assetsURL2, &config::serverVerify,
                                     &config::logReportUrl, &config::gmActUrl, &config::webPayUrl}) {
    if (!IsWebAddress(*address)) std::abort();
  }
  if (http.packageInfo && !IsWebAddress(http.packageInfo->url)) std::abort();
  if (parsed && VardelEngine::VokJsonUtil::TextOf(*http.serverAllJson).empty()) std::abort();
  if (!std::regex_match(GameSettings::ASSET_CACHE_NAME_D, cacheFolder)) std::abort();
  if (parsed && !http.serverAllJson) std::abort();

  // What the loading screen, the version checks and the login screen read.
  for (const char* key : {"update_assets", "hide_loading", "update_package", "update_package_external", "audit_version",
                          "audit_version_confirm", "audit_version_percent"}) {
    (void)http.GetPHPSwitchListState(key);
  }
  (void)http.CheckIsOpenLoadingProgress();
  (void)http.CheckIosAuditShowPercent();
  (void)http.FindRecommendServer();
  (void)http.FindServer(1);
  for (const auto& [name, page] : http.serverPageDic) {
    if (name != page.pageName) std::abort();
  }
  if (http.packageInfo) (void)GameHttpManager::CheckVersion("1.0.3", http.packageInfo->version);
  (void)http.CheckAssetsVersionUpdate();
  (void)GameHttpManager::CheckAssetsVersion(config::assetsVersion, http.phpAssetsVersion);
  (void)VardelEngine::AssetsManager::_instance()->GetAssetsUpdateUrl(http.phpAssetsVersion);
  // The status lines the check sent are delivered, so they do not pile up.
  player.Tick();
  return 0;
}
