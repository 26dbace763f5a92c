// The window front end under a real X server (the test script starts Xvfb):
// a dialog drawn into the window and read back from a screenshot, a click
// on its button, and a frame on a screen the window resized.
#include <gtest/gtest.h>

#if VARDEL_WITH_WINDOW

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/frontend/window_front_end.h"
#include "platform/media/texture2d.h"
#include "platform/objects/game_object.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"
#include "platform/ui/text_layout.h"
#include "ui/main_tip_manager.h"
#include "ui/support/launcher_fixture.h"

namespace ui_test {
namespace {

class WindowTest : public LauncherFixture {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (scripts/test starts Xvfb)";
    // SDL's software renderer and window surface: the GL ones bring a pool of driver threads
    // whose teardown at exit can crash the leak checker's thread stop.
    ::setenv("SDL_RENDER_DRIVER", "software", 0);
    ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    std::string error;
    window_ = platform::WindowFrontEnd::Install(player_, platform::WindowFrontEnd::Options{}, &error);
    ASSERT_TRUE(window_) << error;
  }
  std::shared_ptr<platform::Texture2D> Shot() {
    const std::string path = temp_.path() + "/shot.png";
    EXPECT_TRUE(window_->Screenshot(path));
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return platform::Texture2D::Decode(bytes.data(), bytes.size());
  }
  static std::array<int, 3> Pixel(const platform::Texture2D& t, int x, int y) {
    const std::uint8_t* p = &t.pixels()[(static_cast<std::size_t>(y) * t.width() + x) * 4];
    return {p[0], p[1], p[2]};
  }
  platform::WindowFrontEnd* window_ = nullptr;
};

TEST_F(WindowTest, DrawsTheDialogAndAClickPressesItsButton) {
  int pressed = 0;
  VardelEngine::MainTipParam param;
  param.Title = "网络错误";
  param.Text = "资源文件更新失败";
  param.isOneButton = true;
  param.MCallBack = [&] { ++pressed; };
  platform::Ref<platform::GameObject> dialog(VardelEngine::MainTipManager::GetInstance()->OpenTip(param));
  Frame();
  auto shot = Shot();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width(), platform::Screen::width());
  EXPECT_EQ(shot->height(), platform::Screen::height());
  // The frame's colour (#f3e6cc) inside the dialog, left of its text.
  EXPECT_EQ(Pixel(*shot, shot->width() / 2 - 300, shot->height() / 2), (std::array<int, 3>{0xf3, 0xe6, 0xcc}));

  // A click at the middle button's centre.
  const platform::DrawList list = Draw();
  ASSERT_EQ(list.buttons.size(), 2u);
  platform::Rect button;
  for (const auto& item : list.items) {
    if (item.button == 1 && item.kind == platform::DrawItem::Kind::Box) button = item.rect;
  }
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = static_cast<int>(button.x + button.width / 2);
    event.button.y = static_cast<int>(button.y + button.height / 2);
    SDL_PushEvent(&event);
  }
  Frame();
  Frame();
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(dialog);
}

TEST_F(WindowTest, AKeyPressesTheNumberedButton) {
  int pressed = 0;
  VardelEngine::MainTipParam param;
  param.RCallBack = [&] { ++pressed; };
  VardelEngine::MainTipManager::GetInstance()->OpenTip(param);
  Frame();
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_2;
  SDL_PushEvent(&event);
  Frame();
  EXPECT_EQ(pressed, 1);
}

TEST_F(WindowTest, ALongMessageShrinksThenIsCutInsideItsBox) {
  struct Case {
    int characters;
    bool shrunk, cut;
  } cases[] = {{8, false, false}, {210, true, false}, {2000, true, true}};
  for (const Case& c : cases) {
    std::string message;
    const std::string pattern = "网络连接失败请检查后重试";  // 12 characters
    for (int i = 0; i < c.characters; ++i) message += pattern.substr(static_cast<std::size_t>(i % 12) * 3, 3);
    VardelEngine::MainTipParam param;
    param.Title = "网络错误";
    param.Text = message;
    platform::Ref<platform::GameObject> dialog(VardelEngine::MainTipManager::GetInstance()->OpenTip(param));
    Frame();
    const platform::DrawList list = Draw();
    const platform::DrawItem* content = nullptr;
    platform::Rect title, buttons{0, 1e9f, 0, 0};
    for (const auto& item : list.items) {
      if (item.kind == platform::DrawItem::Kind::Label && item.text == Label(dialog.get(), "Frame/Content")) {
        content = &item;
      }
      if (item.kind == platform::DrawItem::Kind::Label && item.text == Label(dialog.get(), "Frame/Title")) {
        title = item.rect;
      }
      if (item.button > 0 && item.rect.y > title.y + 100) buttons.y = std::min(buttons.y, item.rect.y);
    }
    ASSERT_TRUE(content) << c.characters;
    const platform::TextLayout* layout = window_->LayoutOf(*content);
    ASSERT_TRUE(layout) << c.characters;
    EXPECT_EQ(layout->scale < 1, c.shrunk) << c.characters;
    EXPECT_EQ(layout->cut, c.cut) << c.characters;
    EXPECT_GE(layout->scale, platform::TextLayout::kMinScale - 1e-6) << c.characters;
    // The lines stay in the message's box, which lies below the title and above the buttons.
    EXPECT_LE(layout->height, content->rect.height) << c.characters;
    for (const auto& line : layout->lines) EXPECT_LE(line.width, content->rect.width) << c.characters;
    EXPECT_GE(content->rect.y, title.y + title.height) << c.characters;
    EXPECT_LE(content->rect.y + content->rect.height, buttons.y) << c.characters;
    platform::DestroyImmediate(dialog.get());
  }
}

}  // namespace
}  // namespace ui_test

#endif  // VARDEL_WITH_WINDOW
