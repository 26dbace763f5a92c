// A canvas: the root of a tree of UI elements, laid out at a reference
// height (720 units) and scaled to the screen, so a 1280 x 720 layout fills
// a 16:9 screen and wider screens get more units across.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/objects/template_fields.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API Canvas : public Component, public TemplateFieldReceiver {
 public:
  float referenceWidth = 1280;
  float referenceHeight = 720;
  // Canvases draw in ascending order; equal orders in creation order.
  int sortingOrder = 0;

  // Pixels per canvas unit on the current screen (1 for an empty screen).
  float ScaleFactor() const;
  // The canvas rectangle in canvas units for the current screen.
  Rect CanvasRect() const;
  // The size at the reference resolution.
  Vector2 ReferenceSize() const { return {referenceWidth, referenceHeight}; }

  void ApplyTemplateFields(const TemplateFields& fields) override;
  std::string TypeName() const override { return "Canvas"; }
};

// How a camera clears the screen before the UI is drawn.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class VARDEL_API Camera : public Component, public TemplateFieldReceiver {
 public:
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor{0.1f, 0.1f, 0.12f, 1};

  void ApplyTemplateFields(const TemplateFields& fields) override;
  std::string TypeName() const override { return "Camera"; }
};

}  // namespace platform
