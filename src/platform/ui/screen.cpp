#include "platform/ui/screen.h"

#include "platform/system/main_thread.h"

namespace platform {
namespace {
int screenWidth = 1280;
int screenHeight = 720;
}  // namespace

int Screen::width() {
  VARDEL_MAIN_THREAD_ONLY();
  return screenWidth;
}
int Screen::height() {
  VARDEL_MAIN_THREAD_ONLY();
  return screenHeight;
}

void Screen::SetResolution(int width, int height) {
  VARDEL_MAIN_THREAD_ONLY();
  screenWidth = width < 0 ? 0 : width;
  screenHeight = height < 0 ? 0 : height;
}

}  // namespace platform
