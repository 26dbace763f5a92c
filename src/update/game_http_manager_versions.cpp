// GameHttpManager: package and content version checks and the package offer.
#include <map>

#include "bridge/device_tool.h"
#include "bridge/network_helper.h"
#include "core/logger_helper.h"
#include "loader/config.h"
#include "platform/objects/application.h"
#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"
#include "ui/main_tip_manager.h"
#include "update/download_package_manager.h"
#include "update/game_http_manager.h"
#include "update/package_version.h"

namespace VardelEngine {

// The arguments are the versions' number texts (PackageVersion::Operand), so
// the line shows what is compared.
bool GameHttpManager::CheckVersion(const std::string& currentVersion, const std::string& serverVersion) {
  VARDEL_MAIN_THREAD_ONLY();
  platform::Debug::Log("Check---->CheckVersion-->currentVersion:" + currentVersion +
                       "    serverVersion:" + serverVersion);
  const int order = PackageVersion::Compare(currentVersion, serverVersion);
  if (order > 0) {
    platform::Debug::Log("Check---->版本1高于版本2");
    return false;
  }
  if (order == 0) {
    platform::Debug::Log("Check---->版本1等于版本2");
    return false;
  }
  platform::Debug::Log("Check---->版本1低于版本2");
  return true;
}

bool GameHttpManager::CheckAssetsVersion(const std::string& currentVersion, const std::string& serverVersion) {
  VARDEL_MAIN_THREAD_ONLY();
  platform::Debug::Log("Check---->CheckAssetsVersion -->currentVersion:" + currentVersion +
                       "<-->serverVersion:" + serverVersion + "<-->");
  // Content versions are compared as plain text for equality, not for order: "1.3" against "1.2"
  // asks for an update just as "1.2" against "1.3" does, so the server can also move a device
  // back.
  if (currentVersion == serverVersion) return false;
  platform::Debug::Log("Check---->需要更新游戏资源!");
  return true;
}

// True means the offer dialog has been opened and the caller must not go on, which is how
// HttpInitSucceed uses it. It needs the "update_package" switch and a parsed packageInfo; without
// either the start-up continues with the content check.
bool GameHttpManager::CheckApkVersionUpdate() {
  const std::string current = Zad::DeviceTool::GetVersion();
  if (!switch_listJson || !GetPHPSwitchListState("update_package") || !packageInfo) return false;
  if (!CheckVersion(PackageVersion::Operand(current), PackageVersion::Operand(packageInfo->version))) return false;
  OfferPackage(packageInfo->msg, PackageVersion::WithoutDots(packageInfo->version));
  return true;
}

// The same check for a version that arrives with the login verification. The version comes from
// the argument and the message from the built-in texts, so packageInfo is not needed to decide;
// OfferPackage and StartPackageDownload cope with its absence.
bool GameHttpManager::CheckApkVersionUpdateByVerifyLogin(const std::string& serverVersion) {
  const std::string current = Zad::DeviceTool::GetVersion();
  if (!switch_listJson) return false;
  const bool on = GetPHPSwitchListState("update_package");
  platform::Debug::Log(std::string("Check---->CheckApkVersionUpdate") + (on ? "True" : "False"));
  if (!on) return false;
  platform::Debug::Log("Check---->CheckApkVersionUpdate 111111111111111111");
  // An empty version is compared as "0".
  const std::string offered = serverVersion.empty() ? "0" : serverVersion;
  if (!CheckVersion(PackageVersion::Operand(current), PackageVersion::Operand(offered))) return false;
  platform::Debug::Log("Check---->CheckApkVersionUpdate 22222222222222222222222");
  OfferPackage(Text("Download_Game"), PackageVersion::WithoutDots(offered));
  return true;
}

// Content is not updated in the middle of a login: the dialog's one button closes the application.
// An empty version counts as no news and returns false.
bool GameHttpManager::CheckResVersionUpdateByVerifyLogin(const std::string& serverVersion) {
  if (!switch_listJson) return false;
  const bool on = GetPHPSwitchListState("update_assets");
  platform::Debug::Log(std::string("Check---->CheckResVersionUpdate:") + (on ? "True" : "False") + "-->" +
                       serverVersion);
  if (!on || serverVersion.empty() || !CheckAssetsVersion(config::assetsVersion, serverVersion)) return false;
  OpenSystemTip(Text("Version_Update"), Text("Download_Res"), Text("Sure"), [] { platform::Application::Quit(); });
  return true;
}

void GameHttpManager::OfferPackage(const std::string& message, const std::string& offeredNumber) {
  // Copied into the handler, because the button may be pressed after a later reply has replaced
  // packageInfo.
  const std::string url = packageInfo ? packageInfo->url : std::string();
  // With this switch the system opens the address outside the game. The handler needs nothing but
  // the text, so unlike the one below it holds no reference to the manager.
  if (GetPHPSwitchListState("update_package_external")) {
    OpenSystemTip(Text("Version_Update"), message, Text("Download"), [url] { platform::Application::OpenURL(url); });
    return;
  }
  OpenSystemTip(Text("Version_Update"), message, Text("DownloadPanel_Title"),
                [this, offeredNumber, self = platform::Ref<GameHttpManager>(this)] {
                  if (self) StartPackageDownload(offeredNumber);
                });
}

// Decides by the kind of network whether the download may start. Without a connection the one
// button quits; on a local network the panel opens at once with no question; on any other
// connection the player has to agree first, and declining quits.
void GameHttpManager::StartPackageDownload(const std::string& offeredNumber) {
  // The version is the one the dialog offered, which after a login check may differ from
  // packageInfo's. The other entries are present only when the init reply described a package.
  std::map<std::string, std::string> offer{{"version", offeredNumber}};
  if (packageInfo) {
    offer["url"] = packageInfo->url;
    offer["md5"] = packageInfo->md5;
    offer["size"] = std::to_string(packageInfo->size);
  }
  // The map is captured by copy, since the handler can run long after this method has returned.
  const auto open = [offer] { DownloadPackageManager::GetInstance()->OpenDownloadPackagePanel(offer); };
  MainTipParam param;
  param.Title = Text("Network_Error");
  param.Text = Text("NotWifi_Tips");
  if (!Zad::NetworkHelper::isNetworkReachable()) {
    param.isOneButton = true;
    param.MButtonFont = Text("Sure");
    param.MCallBack = [] { platform::Application::Quit(); };
  } else if (Zad::NetworkHelper::isLocalAreaNetwork()) {
    open();
    return;
  } else {
    param.LButtonFont = Text("Cancel");
    param.LCallBack = [] { platform::Application::Quit(); };
    param.RButtonFont = Text("Sure");
    param.RCallBack = open;
  }
  MainTipManager::GetInstance()->OpenTip(param);
}

}  // namespace VardelEngine
