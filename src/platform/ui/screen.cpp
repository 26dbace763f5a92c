/*
 * Holds one screen size for the whole process, 1280 by 720 until SetResolution replaces it, with
 * negative sides stored as 0.
 */
#include "platform/ui/screen.h"

namespace platform {
namespace {
int screenWidth = 1280;
int screenHeight = 720;
}  // namespace

int Screen::width() { return screenWidth; }
int Screen::height() { return screenHeight; }

void Screen::SetResolution(int width, int height) {
  screenWidth = width < 0 ? 0 : width;
  screenHeight = height < 0 ? 0 : height;
}

}  // namespace platform
