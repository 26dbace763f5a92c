// The screen the UI is drawn on, in pixels. The front end sets it from its
// window or terminal; without one it is 1280 x 720.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/system/export.h"

namespace platform {

class VARDEL_API Screen {
 public:
  static int width();
  static int height();
  static void SetResolution(int width, int height);
};

}  // namespace platform
