/*
 * Loads the panel template when first needed and keeps it, then gives each call its own panel
 * instance under the launcher canvas, filled from the caller's map. A failed load leaves the kept
 * template null, so the next call tries again.
 */
#include "update/download_package_manager.h"

#include "platform/console_log.h"
#include "platform/game_object.h"
#include "platform/template.h"
#include "ui/launcher_hooks.h"
#include "ui/launcher_resources.h"
#include "ui/main_download_package_panel_view.h"

namespace VardelEngine {

DownloadPackageManager* DownloadPackageManager::GetInstance() {
  if (!_instance) _instance = new DownloadPackageManager();  // lives for the process
  return _instance;
}

void DownloadPackageManager::OpenDownloadPackagePanel(const std::map<std::string, std::string>& dic) {
  if (!DownloadPackagePanel) DownloadPackagePanel = LauncherResources::LoadTemplate("DownloadPackagePanel");
  if (!DownloadPackagePanel) return;  // logged by the loader of templates
  platform::GameObject* panel = DownloadPackagePanel->Instantiate(LauncherHooks::LauncherCanvas());
  if (!panel) return;
  panel->transform()->localPosition = {0, 0, 0};
  auto* view = panel->GetComponent<MainDownloadPackagePanelView>();
  // Without its view the instance could not be filled, so it is removed instead of staying empty
  // on the canvas.
  if (!view) {
    platform::Debug::LogError("DownloadPackageManager OpenDownloadPackagePanel MainDownloadPackagePanelView is null!");
    platform::Destroy(panel);
    return;
  }
  view->Init(dic);
}

}  // namespace VardelEngine
