#include "platform/ui/rect_transform.h"

#include <cstdio>

#include "platform/objects/game_object.h"
#include "platform/ui/canvas.h"

namespace platform {

Vector2 RectTransform::SizeIn(const Vector2& parentSize) const {
  return {(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
          (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
}

Rect RectTransform::Place(const Rect& parent) const {
  const Vector2 size = SizeIn({parent.width, parent.height});
  const Vector3& offset = transform()->localPosition;
  const Vector3& scale = transform()->localScale;
  // The pivot also picks the point within the anchor span: with a parent at 0 of width 200,
  // anchors 0.25 and 0.75 and pivot 0.5, anchorX is 200 * (0.25 + 0.5 * 0.5) = 100.
  const float anchorX = parent.x + parent.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x);
  const float anchorY = parent.y + parent.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
  const float pivotX = anchorX + offset.x;
  const float pivotY = anchorY + offset.y;
  // Scaling before the pivot share is subtracted keeps the pivot point fixed: pivotX 100, width
  // 50, scale 2 and pivot 0.5 give a left edge of 50 and a width of 100.
  const float width = size.x * scale.x;
  const float height = size.y * scale.y;
  return {pivotX - pivot.x * width, pivotY - pivot.y * height, width, height};
}

Vector2 RectTransform::size() const {
  // The reference layout: walk up to the canvas, sizing each parent in turn.
  std::vector<const RectTransform*> chain;
  // The walk starts at this element, so the chain runs from the innermost outwards. Objects
  // without a RectTransform are passed over, and the canvas's own one is not added.
  for (Transform* t = transform(); t; t = t->parent()) {
    if (t->gameObject()->GetComponent<Canvas>()) {
      Vector2 parentSize = t->gameObject()->GetComponent<Canvas>()->ReferenceSize();
      // Read backwards, the chain goes from the outermost parent to this element, whose size is
      // the last one computed.
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) parentSize = (*it)->SizeIn(parentSize);
      return parentSize;
    }
    if (auto* rect = t->gameObject()->GetComponent<RectTransform>()) chain.push_back(rect);
  }
  // Without a canvas there is no parent size to measure the anchor span against.
  return sizeDelta;
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
}

bool ReadVector2(const TemplateFields& fields, std::string_view key, Vector2* out) {
  const std::string json = fields.GetJson(key);
  if (json.empty()) return false;
  // Reading into locals leaves `out` untouched unless both numbers were found, which lets
  // ApplyTemplateFields ignore the result.
  float x = 0, y = 0;
  if (std::sscanf(json.c_str(), " [ %f , %f ]", &x, &y) != 2) return false;
  *out = {x, y};
  return true;
}

void RectTransform::ApplyTemplateFields(const TemplateFields& fields) {
  ReadVector2(fields, "anchorMin", &anchorMin);
  ReadVector2(fields, "anchorMax", &anchorMax);
  ReadVector2(fields, "pivot", &pivot);
  ReadVector2(fields, "size", &sizeDelta);
}

Rect PlaceInParent(const GameObject* object, const Rect& parent) {
  if (auto* rect = object->GetComponent<RectTransform>()) return rect->Place(parent);
  return parent;
}

}  // namespace platform
