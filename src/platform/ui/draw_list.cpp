#include "platform/ui/draw_list.h"

#include <algorithm>

#include "platform/objects/game_object.h"
#include "platform/objects/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace platform {
namespace {

struct Walk {
  DrawList& list;
  float scale;
  float canvasHeight;

  Rect ToPixels(const Rect& r) const {
    // Canvas y grows upwards and pixel y downwards, so the top edge is measured from the canvas
    // height. With height 720 and scale 1.5, a rectangle at y 20 and 100 high starts at pixel row
    // 900 and is 150 high.
    return {r.x * scale, (canvasHeight - (r.y + r.height)) * scale, r.width * scale, r.height * scale};
  }

  void Add(DrawItem item, const Rect& rect, const Button* owner) {
    item.rect = ToPixels(rect);
    item.pixelsPerUnit = scale;
    item.owner = owner;
    list.items.push_back(item);
  }

  void Visit(const GameObject* object, const Rect& parent, const Button* owner) {
    // Checking the object's own flag is enough, since an inactive parent returns here before its
    // children are visited.
    if (!object->activeSelf()) return;
    const Rect rect = PlaceInParent(object, parent);
    // `owner` is a by-value parameter, so the button covers this object and its subtree but not
    // its siblings; a nested button replaces the outer one.
    if (auto* button = object->GetComponent<Button>(); button && button->isActiveAndEnabled()) owner = button;
    for (const auto& component : object->components()) {
      if (component->IsDestroyed() || !component->isActiveAndEnabled()) continue;
      DrawItem item;
      if (auto* image = dynamic_cast<const Image*>(component.get())) {
        item.kind = DrawItem::Kind::Box;
        item.color = image->color;
        item.filled = image->type == Image::Type::Filled;
        item.fill = image->fillAmount();
        item.border = image->border;
        item.texture = image->sprite.get();
        Add(item, rect, owner);
        // Called after Add, so the modal element itself lies before the mark: if it is the fifth
        // item, `modalAt` is 5 and input starts at index 5.
        if (image->modal) Block(object);
      } else if (auto* raw = dynamic_cast<const RawImage*>(component.get())) {
        item.kind = DrawItem::Kind::Picture;
        item.color = raw->color;
        item.texture = raw->texture.get();
        Add(item, rect, owner);
        if (raw->modal) Block(object);
      } else if (auto* text = dynamic_cast<const Text*>(component.get())) {
        item.kind = DrawItem::Kind::Label;
        item.color = text->color;
        item.text = text;
        Add(item, rect, owner);
      }
    }
    for (const Transform* child : object->transform()->children()) Visit(child->gameObject(), rect, owner);
  }

  // Marks where a modal element was drawn: buttons before it take no input.
  void Block(const GameObject* object) {
    modalAt = list.items.size();
    list.dialogId = object->GetInstanceID();
  }
  std::size_t modalAt = 0;
};

}  // namespace

DrawList BuildDrawList(const Scene& scene) {
  DrawList list;
  std::vector<const Canvas*> canvases;
  for (const GameObject* root : scene.GetRootGameObjects()) {
    if (!root->activeInHierarchy()) continue;
    // With cameras under several roots, the last active one visited decides the clearing.
    if (auto* camera = root->GetComponentInChildren<Camera>(); camera && camera->isActiveAndEnabled()) {
      list.clear = camera->clearFlags == CameraClearFlags::SolidColor || camera->clearFlags == CameraClearFlags::Skybox;
      list.clearColor = camera->backgroundColor;
    }
    if (auto* canvas = root->GetComponent<Canvas>(); canvas && canvas->isActiveAndEnabled()) canvases.push_back(canvas);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::size_t modalAt = 0;
  for (const Canvas* canvas : canvases) {
    const Rect rect = canvas->CanvasRect();
    Walk walk{list, canvas->ScaleFactor(), rect.height};
    // Indices run through the whole list, so a canvas without a modal element must keep the mark
    // of the canvases drawn before it.
    walk.modalAt = modalAt;
    // Starts at the children, so components on the canvas object itself produce no items.
    for (const Transform* child : canvas->transform()->children()) walk.Visit(child->gameObject(), rect, nullptr);
    modalAt = walk.modalAt;
  }
  list.dialogStart = modalAt;
  // Buttons after the last modal element take input, in drawing order.
  for (std::size_t i = modalAt; i < list.items.size(); ++i) {
    const Button* owner = list.items[i].owner;
    if (!owner || !owner->interactable) continue;
    // A button with a box and a caption owns two items but is listed once, numbered by its first
    // item past the mark. A button that drew nothing there gets no number.
    auto it = std::find(list.buttons.begin(), list.buttons.end(), owner);
    if (it == list.buttons.end()) list.buttons.push_back(const_cast<Button*>(owner));
  }
  // Covers the items before the mark too, so a listed button's number appears on all its items.
  for (DrawItem& item : list.items) {
    auto it = std::find(list.buttons.begin(), list.buttons.end(), item.owner);
    if (item.owner && it != list.buttons.end()) item.button = static_cast<int>(it - list.buttons.begin()) + 1;
  }
  return list;
}

bool DrawList::Press(int number) const {
  // Tested before the cast, because 0 minus 1 would wrap round to a huge unsigned index.
  if (number < 1 || number > static_cast<int>(buttons.size())) return false;
  return buttons[static_cast<std::size_t>(number) - 1]->Press();
}

}  // namespace platform
