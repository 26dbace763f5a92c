#include "ui/launcher_resources.h"

#include "platform/bundle/resources.h"
#include "platform/objects/component_registry.h"
#include "platform/objects/template.h"
#include "platform/ui/ui_components.h"
#include "ui/main_auto_point_point_point.h"
#include "ui/main_comm_tip_data.h"
#include "ui/main_download_package_panel_view.h"
#include "ui/main_update_loaidng.h"

namespace VardelEngine::LauncherResources {

void RegisterComponents() {
  // The static's initializer runs only on the first call, which keeps the repeated calls from
  // LoadTemplate cheap.
  static const bool registered = [] {
    platform::RegisterUiComponents();
    platform::ComponentRegistry::Register<MainAutoPointPointPoint>("MainAutoPointPointPoint");
    platform::ComponentRegistry::Register<MainUpdateLoaidng>("MainUpdateLoaidng");
    platform::ComponentRegistry::Register<MainCommTipData>("MainCommTipData");
    platform::ComponentRegistry::Register<MainDownloadPackagePanelView>("MainDownloadPackagePanelView");
    return true;
  }();
  (void)registered;
}

std::shared_ptr<platform::Template> LoadTemplate(std::string_view name) {
  // This comes before the load so that the type names in the template are already known.
  RegisterComponents();
  return platform::Resources::Load<platform::Template>(name);
}

}  // namespace VardelEngine::LauncherResources
