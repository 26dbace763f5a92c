// The smallest game: the root template's component logs, hides the loading
// panel and ends the run with 0.
#include "boot/load_dll.h"
#include "platform/module/module_loader.h"
#include "platform/objects/application.h"
#include "platform/objects/component.h"
#include "platform/objects/component_registry.h"
#include "platform/system/console_log.h"

namespace {

class OutOfTreeRoot : public platform::Component {
 public:
  void Start() override {
    platform::Debug::Log("OutOfTreeRoot: the game started");
    if (LoadDll::_instance) LoadDll::_instance->HideLoadingpanel();
    platform::Application::Quit(0);
  }
};

}  // namespace

VARDEL_MODULE_ENTRY { platform::ComponentRegistry::Register<OutOfTreeRoot>("OutOfTreeRoot"); }
