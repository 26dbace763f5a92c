#include "platform/ui/ui_components.h"

#include "platform/objects/component_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace platform {

void RegisterUiComponents() {
  // The initializer of a function-local static runs once, on the first call, so later calls
  // register nothing again.
  static const bool registered = [] {
    ComponentRegistry::Register<Canvas>("Canvas");
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<RectTransform>("RectTransform");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<RawImage>("RawImage");
    ComponentRegistry::Register<Button>("Button");
    return true;
  }();
  (void)registered;
}

}  // namespace platform
