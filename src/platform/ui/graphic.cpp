#include "platform/ui/graphic.h"

#include <cmath>

#include "platform/objects/game_object.h"
#include "platform/system/console_log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text.h"

namespace platform {

void Graphic::ApplyTemplateFields(const TemplateFields& fields) {
  // The result can be ignored: ParseColor writes the colour only on success, so a missing or
  // malformed field keeps the old one.
  RichText::ParseColor(fields.GetString("color"), &color);
  modal = fields.GetBool("modal", modal);
}

std::string Text::PlainText() const { return richText ? RichText::Plain(text_) : text_; }

std::vector<RichText::Span> Text::Spans() const {
  if (!richText) return {RichText::Span{text_, color}};
  return RichText::Parse(text_, color);
}

void Text::ApplyTemplateFields(const TemplateFields& fields) {
  Graphic::ApplyTemplateFields(fields);
  text_ = fields.GetString("text", text_);
  fontSize = fields.GetInt("fontSize", fontSize);
  richText = fields.GetBool("richText", richText);
  const std::string align = fields.GetString("alignment");
  // An absent or unknown name matches none of the three, and the alignment stays as it was.
  if (align == "left") alignment = TextAlignment::Left;
  if (align == "center") alignment = TextAlignment::Center;
  if (align == "right") alignment = TextAlignment::Right;
}

void Image::set_fillAmount(float amount) {
  // NaN fails both comparisons below and would otherwise be stored unclamped.
  if (std::isnan(amount)) amount = 0;
  fillAmount_ = amount < 0 ? 0 : amount > 1 ? 1 : amount;
}

void Image::ApplyTemplateFields(const TemplateFields& fields) {
  Graphic::ApplyTemplateFields(fields);
  if (auto texture = fields.GetAsset<Texture2D>("sprite")) sprite = texture;
  // The field can only switch filling on; false leaves the type as it is.
  if (fields.GetBool("filled", false)) type = Type::Filled;
  set_fillAmount(static_cast<float>(fields.GetNumber("fillAmount", fillAmount_)));
  border = fields.GetBool("border", border);
}

void RawImage::ApplyTemplateFields(const TemplateFields& fields) {
  Graphic::ApplyTemplateFields(fields);
  if (auto asset = fields.GetAsset<Texture2D>("texture")) texture = asset;
}

bool Button::Press() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke();
  if (!method_.empty()) {
    // The cast gives null both for an absent target and for a component that is no ButtonHandler,
    // so one error covers both. The press still counts as taken and returns true.
    auto* handler = dynamic_cast<ButtonHandler*>(target_.get());
    if (!handler) {
      Debug::LogError("Button " + gameObject()->name() + ": no target for " + method_);
    } else if (!handler->OnButton(method_)) {
      Debug::LogError("Button " + gameObject()->name() + ": the target has no handler " + method_);
    }
  }
  return true;
}

Text* Button::Caption() const { return gameObject()->GetComponentInChildren<Text>(); }

void Button::ApplyTemplateFields(const TemplateFields& fields) {
  interactable = fields.GetBool("interactable", interactable);
  method_ = fields.GetString("method");
  target_ = fields.GetComponent<Component>("target");
}

}  // namespace platform
