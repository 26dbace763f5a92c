// What a front end draws for one frame: every active UI element of the
// active canvases in drawing order (later items on top), in screen pixels
// with the origin at the top left, and the buttons that take input now,
// numbered from 1. A button drawn before an active modal element (a dialog's
// backdrop) takes no input, so only the newest dialog answers.
//
//   platform::DrawList list = platform::BuildDrawList(player.scene());
//   list.Press(1);   // the first button that takes input
//
// Thread-safety: main thread only; the list points into the scene and is
// valid until the scene changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/objects/math.h"

namespace platform {

class Button;
class Scene;
class Text;
class Texture2D;

struct DrawItem {
  enum class Kind { Box, Picture, Label };
  Kind kind = Kind::Box;
  Rect rect;  // pixels, top left origin
  Color color;
  bool filled = false;  // a horizontal fill (a bar) of `fill`
  float fill = 1;
  bool border = false;
  const Texture2D* texture = nullptr;  // Picture (or a Box with a sprite)
  const Text* text = nullptr;          // Label
  float pixelsPerUnit = 1;             // scales font sizes
  const Button* owner = nullptr;       // the button this item belongs to
  int button = 0;                      // its number when it takes input, else 0
};

struct DrawList {
  bool clear = true;
  Color clearColor{0, 0, 0, 1};
  std::vector<DrawItem> items;
  std::vector<Button*> buttons;  // buttons[n - 1] is button n
  // The newest modal element (a dialog's backdrop): the instance id of its
  // object (0 when there is none) and the index of the first item drawn on
  // top of it.
  std::uint64_t dialogId = 0;
  std::size_t dialogStart = 0;

  // Presses button `number`; false when there is no such button or it did not run.
  bool Press(int number) const;
};

DrawList BuildDrawList(const Scene& scene);

}  // namespace platform
