/*
 * Finds the running player's manager and puts the package download panel on the launcher canvas.
 * The offer is copied first, and an address without a web prefix is blanked in the copy, so the
 * caller's map stays as it was. The panel is then instantiated from a template kept between calls,
 * and its view receives the copy through Init. A missing template, object or view ends the call
 * before Init.
 */
#include "update/download_package_manager.h"

#include <stdexcept>

#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/objects/template.h"
#include "platform/system/console_log.h"
#include "platform/system/log_text.h"
#include "platform/system/main_thread.h"
#include "ui/launcher_hooks.h"
#include "ui/launcher_resources.h"
#include "ui/main_download_package_panel_view.h"

namespace VardelEngine {
namespace {

bool IsWebAddress(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

}  // namespace

DownloadPackageManager* DownloadPackageManager::GetInstance() {
  VARDEL_MAIN_THREAD_ONLY();
  platform::Player* player = platform::Player::Current();
  if (!player) throw std::logic_error("DownloadPackageManager: no player runs");
  return &player->Service<DownloadPackageManager>();
}

void DownloadPackageManager::OpenDownloadPackagePanel(const std::map<std::string, std::string>& dic) {
  std::map<std::string, std::string> offer = dic;
  if (const auto url = offer.find("url"); url != offer.end() && !url->second.empty() && !IsWebAddress(url->second)) {
    // The panel shows its configuration error; nothing reaches the installer.
    platform::Debug::LogError("DownloadPackageManager--->>package address refused, not http or https: " +
                              platform::ClippedDocument(url->second, 256));
    url->second.clear();
  }
  // A load that gave nothing leaves the field null, so the next call loads again.
  if (!DownloadPackagePanel) DownloadPackagePanel = LauncherResources::LoadTemplate("DownloadPackagePanel");
  if (!DownloadPackagePanel) return;  // logged by the loader of templates
  platform::GameObject* panel = DownloadPackagePanel->Instantiate(LauncherHooks::LauncherCanvas());
  if (!panel) return;
  panel->transform()->localPosition = {0, 0, 0};
  auto* view = panel->GetComponent<MainDownloadPackagePanelView>();
  if (!view) {
    platform::Debug::LogError("DownloadPackageManager OpenDownloadPackagePanel MainDownloadPackagePanelView is null!");
    // Without its view the panel would stay on the canvas uninitialized.
    platform::Destroy(panel);
    return;
  }
  view->Init(offer);
}

}  // namespace VardelEngine
