// UI elements that draw: the common part (colour, and whether the element
// takes input away from everything drawn before it, as a dialog's dimming
// backdrop does).
//
// Thread-safety: main thread only.
#pragma once

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/objects/template_fields.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API Graphic : public Component, public TemplateFieldReceiver {
 public:
  Color color{1, 1, 1, 1};
  // While active, buttons drawn before this element get no input.
  bool modal = false;

  void ApplyTemplateFields(const TemplateFields& fields) override;
};

}  // namespace platform
