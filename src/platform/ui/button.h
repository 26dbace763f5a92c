// A button: a click runs `onClick` (and, when the template wired one, the
// named handler of a target component). Its caption is the first text label
// below it.
//
//   button->onClick += platform::Delegate<void()>(dialog, &Dialog::Close);
//   button->Press();   // what a click or a key does
//
// Template fields: "target" ({"$ref": ..., "component": ...}), "method" (the
// handler name the target understands), "interactable".
//
// Thread-safety: main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/objects/component.h"
#include "platform/objects/delegate.h"
#include "platform/objects/template_fields.h"
#include "platform/system/export.h"

namespace platform {

class Text;

// Components that take button presses wired by name in a template.
class VARDEL_API ButtonHandler {
 public:
  virtual ~ButtonHandler() = default;
  // Runs the handler called `method`; false when there is none of that name.
  virtual bool OnButton(std::string_view method) = 0;
};

class VARDEL_API Button : public Component, public TemplateFieldReceiver {
 public:
  bool interactable = true;
  MulticastDelegate<void()> onClick;

  // Runs the click when the button is active and interactable; returns
  // whether it ran.
  bool Press();
  // The caption label, or null.
  Text* Caption() const;

  void ApplyTemplateFields(const TemplateFields& fields) override;
  std::string TypeName() const override { return "Button"; }

 private:
  Ref<Component> target_;
  std::string method_;
};

}  // namespace platform
