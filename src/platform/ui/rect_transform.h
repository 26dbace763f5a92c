// The rectangle of a UI element inside its parent's rectangle, in canvas
// units with y up (as the engine's UI lays out). The element's position is
// its transform's local position: the offset of its pivot from the anchor
// point. Its size is the anchor span of the parent plus `sizeDelta`; with
// both anchors at one point (the default, the parent's centre) the size is
// `sizeDelta` itself. Local scale scales the rectangle about its pivot.
//
// Template fields: "anchorMin", "anchorMax", "pivot", "size" as [x, y].
//
// Thread-safety: main thread only.
#pragma once

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/objects/template_fields.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API RectTransform : public Component, public TemplateFieldReceiver {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 sizeDelta{100, 100};

  // Width and height for a parent of the given size (before scaling).
  Vector2 SizeIn(const Vector2& parentSize) const;
  // The element's rectangle (x, y = lower left corner) inside `parent`, with
  // its transform's local position and scale applied.
  Rect Place(const Rect& parent) const;
  // The size last laid out, or sizeDelta before any layout (the size at the
  // reference resolution when its parent is a canvas).
  Vector2 size() const;

  // Stretches over the whole parent.
  void Stretch();

  void ApplyTemplateFields(const TemplateFields& fields) override;
  std::string TypeName() const override { return "RectTransform"; }
};

// The rectangle an object occupies in `parent`: its RectTransform's place, or
// the whole parent for an object without one.
VARDEL_API Rect PlaceInParent(const GameObject* object, const Rect& parent);

// Reads "[x, y]" from a template field; false when it is not two numbers.
VARDEL_API bool ReadVector2(const TemplateFields& fields, std::string_view key, Vector2* out);

}  // namespace platform
