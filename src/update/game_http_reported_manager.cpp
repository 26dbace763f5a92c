#include "update/game_http_reported_manager.h"

#include "bridge/device_tool.h"
#include "bridge/game_sdk_manager.h"
#include "bridge/network_helper.h"
#include "core/logger_helper.h"
#include "core/timer_manager.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "platform/http/http_form.h"
#include "platform/http/http_request.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/log_text.h"
#include "platform/system/main_thread.h"
#include "platform/system/system_info.h"
#include "update/game_http_manager.h"
#include "util/base64.h"

namespace VardelEngine {

GameHttpReportedManager* GameHttpReportedManager::_instance() {
  VARDEL_MAIN_THREAD_ONLY();
  if (!instance && platform::Player::Current()) {
    LoggerHelper::Debug("GameHttpReportedManager Instance");
    platform::GameObject* object = platform::GameObject::New("GameHttpReportedManager");
    platform::DontDestroyOnLoad(object);
    object->AddComponent<GameHttpReportedManager>();
  }
  return instance.get();
}

void GameHttpReportedManager::Awake() { instance = this; }

std::string GameHttpReportedManager::GetLogReportDataUrl() {
  VARDEL_MAIN_THREAD_ONLY();
  if (!gamereporturl.empty()) return gamereporturl;
  if (std::string channel = GameSdkManager::GetGameReportUrl(); !channel.empty()) {
    gamereporturl = std::move(channel);
    return gamereporturl;
  }
  const std::string domain = GameHttpManager::GetDomainName();
  config::logReportDataUrl = (config::useHttps ? "https://report." : "http://report.") + domain + "/report.php";
  gamereporturl = config::logReportDataUrl;
  return gamereporturl;
}

platform::Routine GameHttpReportedManager::CheckUrlValid(std::string url, std::map<std::string, std::string> dic) {
  VARDEL_MAIN_THREAD_ONLY();
  platform::HttpForm form;
  for (auto& [key, value] : dic) form.AddField(key, value);
  const auto request = platform::HttpRequest::Post(std::move(url), form);
  co_yield request->Send();
  co_yield !request->error().has_value();
}

void GameHttpReportedManager::Report(bool& flag, std::initializer_list<std::string> fields) {
  flag = true;
  const std::string address = GetLogReportDataUrl();
  if (!address.starts_with("http://") && !address.starts_with("https://")) {
    // Reports only go to a web server; once per address is enough to tell.
    if (refusedAddress_ != address) {
      LoggerHelper::Error("GameHttpReportedManager--->>report address refused, not http or https: " +
                          platform::ClippedDocument(address, 256));
      refusedAddress_ = address;
    }
    return;
  }
  std::string record;
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) record += '\t';
    first = false;
    record += field;
  }
  std::map<std::string, std::string> dic{{"data", Base64::EncodeBase64(record, true)}};
  StartRoutine(CheckUrlValid(address, std::move(dic)));
}

namespace {

std::string Channel() { return GameSdkManager::_instance()->GetChannel(); }
std::string Now() { return std::to_string(Zad::TimerManager::GetUnixTimeStamp()); }

}  // namespace

void GameHttpReportedManager::StartApp() {
  if (StartAppFirst) return;
  // The first seven fields have the same order as in the other records; the system and device
  // fields are added after the time.
  Report(StartAppFirst,
         {"10000", Channel(), Zad::DeviceTool::GetDeviceID(), Zad::DeviceTool::GetVersion(), config::assetsVersion,
          Zad::NetworkHelper::GetNetworkState(), Now(), GameSettings::GetOs(), platform::SystemInfo::operatingSystem(),
          platform::SystemInfo::deviceModel(), platform::SystemInfo::deviceUniqueIdentifier()});
}

void GameHttpReportedManager::ReportedFirstPHPLogBegin() {
  if (ReportedFirstPHPBegin) return;
  Report(ReportedFirstPHPBegin, {"10010", Channel(), Zad::DeviceTool::GetDeviceID(), Zad::DeviceTool::GetVersion(),
                                 config::assetsVersion, Zad::NetworkHelper::GetNetworkState(), Now()});
}

void GameHttpReportedManager::ReportedFirstPHPLogEnd() {
  if (ReportedFirstPHPEnd) return;
  Report(ReportedFirstPHPEnd, {"10020", Channel(), Zad::DeviceTool::GetDeviceID(), Zad::DeviceTool::GetVersion(),
                               config::assetsVersion, Zad::NetworkHelper::GetNetworkState(), Now()});
}

void GameHttpReportedManager::ReportedUpdateAssPHPLogBeging() {
  if (ReportedUpdateAssBeging) return;
  // The fifth field is baseAssetsVersion here, where the other milestones send assetsVersion; that
  // one follows as an eighth field. The 10040 record has the same layout, so the two can be read
  // alike.
  Report(ReportedUpdateAssBeging,
         {"10030", Channel(), Zad::DeviceTool::GetDeviceID(), Zad::DeviceTool::GetVersion(), config::baseAssetsVersion,
          Zad::NetworkHelper::GetNetworkState(), Now(), config::assetsVersion});
}

void GameHttpReportedManager::ReportedUpdateAssPHPLogEnd() {
  if (ReportedUpdateAssEnd) return;
  Report(ReportedUpdateAssEnd,
         {"10040", Channel(), Zad::DeviceTool::GetDeviceID(), Zad::DeviceTool::GetVersion(), config::baseAssetsVersion,
          Zad::NetworkHelper::GetNetworkState(), Now(), config::assetsVersion});
}

void GameHttpReportedManager::ReportedVerifyPHPLogBeging() {
  if (ReportedVerifyBeging) return;
  Report(ReportedVerifyBeging, {"10050", Channel(), Zad::DeviceTool::GetDeviceID(), Zad::DeviceTool::GetVersion(),
                                config::assetsVersion, Zad::NetworkHelper::GetNetworkState(), Now()});
}

}  // namespace VardelEngine
