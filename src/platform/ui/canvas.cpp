/*
 * Relates canvas units to screen pixels and loads canvas and camera settings from template fields.
 * The scale depends on height alone; `referenceWidth` has no part in it.
 */
#include "platform/ui/canvas.h"

#include "platform/ui/rich_text.h"
#include "platform/ui/screen.h"

namespace platform {

float Canvas::ScaleFactor() const {
  // A zero-sized screen (a window being minimised) keeps the layout finite.
  if (Screen::height() <= 0 || referenceHeight <= 0) return 1;
  return static_cast<float>(Screen::height()) / referenceHeight;
}

Rect Canvas::CanvasRect() const {
  // On a 2560 x 1080 screen with reference height 720 the scale is 1.5 and the rectangle about
  // 1706.7 x 720. ScaleFactor never returns zero here, so the division is defined.
  const float scale = ScaleFactor();
  return {0, 0, static_cast<float>(Screen::width()) / scale, static_cast<float>(Screen::height()) / scale};
}

void Canvas::ApplyTemplateFields(const TemplateFields& fields) {
  referenceWidth = static_cast<float>(fields.GetNumber("referenceWidth", referenceWidth));
  referenceHeight = static_cast<float>(fields.GetNumber("referenceHeight", referenceHeight));
  sortingOrder = fields.GetInt("sortingOrder", sortingOrder);
}

void Camera::ApplyTemplateFields(const TemplateFields& fields) {
  // A text that matches none of the four names leaves `clearFlags` as it was.
  const std::string flags = fields.GetString("clearFlags");
  if (flags == "skybox") clearFlags = CameraClearFlags::Skybox;
  if (flags == "solid") clearFlags = CameraClearFlags::SolidColor;
  if (flags == "depth") clearFlags = CameraClearFlags::Depth;
  if (flags == "nothing") clearFlags = CameraClearFlags::Nothing;
  RichText::ParseColor(fields.GetString("background"), &backgroundColor);
}

}  // namespace platform
