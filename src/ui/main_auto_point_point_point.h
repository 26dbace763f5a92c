// MainAutoPointPointPoint: shows a status text on a label with trailing dots
// that count up (one, two, three, one, ...) once a second while the text asks
// for them: a text with a point but no "MB" loses its points and gets the
// cycling dots; download sizes ("MB") and texts without a point show as they
// are. The markers "[b]" and "[i]" are removed. An empty text only clears
// the label: the old text and its dots come back at the next dot step.
//
// Template fields: "label" (the Text), "pointNumber", "changeTime".
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/objects/component.h"
#include "platform/objects/template_fields.h"
#include "platform/system/export.h"

namespace platform {
class Text;
}

namespace VardelEngine {

class VARDEL_API MainAutoPointPointPoint : public platform::Component, public platform::TemplateFieldReceiver {
 public:
  platform::Text* label = nullptr;
  std::int32_t pointNumber = 3;
  float changeTime = 1;
  std::int32_t nowPointNumber = 0;
  float nowTime = 0;
  std::string cacheText;
  bool isAutoPoint = false;

  void SetText(const std::string& text);
  void BuildText();

  void Update() override;
  void OnDisable() override;
  void ApplyTemplateFields(const platform::TemplateFields& fields) override;

 private:
  void Show(const std::string& text);
};

}  // namespace VardelEngine
