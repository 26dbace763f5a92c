// The update loading screen driven through frames on the hand-driven clock.
#include <gtest/gtest.h>

#include <fstream>

#include "core/msg_dispatch.h"
#include "platform/objects/game_object.h"
#include "platform/system/console_log.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"
#include "support/encoded_image.h"
#include "support/log_capture.h"
#include "ui/launcher_hooks.h"
#include "ui/main_auto_point_point_point.h"
#include "ui/main_update_loaidng.h"
#include "ui/support/launcher_fixture.h"
#include "util/main_local_msg_type.h"

namespace ui_test {
namespace {

using VardelEngine::MainAutoPointPointPoint;
using VardelEngine::MainUpdateLoaidng;

// The text reaches the panel through the message dispatcher, not by a direct call; the tests run a
// frame before they look at the label.
void SendTip(const std::string& text) {
  VardelEngine::MsgDispatch::SendMsg(VardelEngine::MsgId{VardelEngine::MainLocalMsgType::UPDATE_LOADING_TIP}, text);
}

class LoadingScreenTest : public LauncherFixture {
 protected:
  // Instantiates the panel hidden, then shows it (its creation step runs).
  // The panel is created before the init reply, which allows the progress
  // display only later (as `allowProgress_` says).
  MainUpdateLoaidng* Show() {
    const bool allow = allowProgress_;
    allowProgress_ = false;
    panel_ = Instantiate("UpdateLoadingPanel");
    panel_->SetActive(true);
    // Put back so that the tips a test sends later meet the value the test chose.
    allowProgress_ = allow;
    return panel_->GetComponent<MainUpdateLoaidng>();
  }
  std::string Status() { return Label(panel_, "Progress/Status")->text(); }

  platform::GameObject* panel_ = nullptr;
};

TEST_F(LoadingScreenTest, StatusLinesArriveInOrderWithDotsCounting) {
  MainUpdateLoaidng* screen = Show();
  EXPECT_FALSE(screen->_instance->activeSelf());  // created hidden
  SendTip("检查更新.");                           // hidden: replaced by the version text, then shown
  Frame();
  EXPECT_TRUE(screen->_instance->activeSelf());
  EXPECT_EQ(Status(), "正在获取版本信息");
  SendTip("下载资源.");
  Frame();
  EXPECT_EQ(Status(), "下载资源");
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    // Just over one second a frame, so that each frame crosses one step of the dot count: one,
    // two, three, then back to one.
    Frame(1.01);
    seen.push_back(Status());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"下载资源.", "下载资源..", "下载资源...", "下载资源."}));
  // The dots of a size are part of the text: 1.5 s later none has been removed or added.
  SendTip("1.5MB/3.0MB");
  Frame();
  Frame(1.5);
  EXPECT_EQ(Status(), "1.5MB/3.0MB");
}

// The tags [b] and [i] are dropped. A text without dots, or a size such as 12.5MB, is then shown
// as it is; otherwise all its dots go, wherever they stand, and the counting is switched on, so
// a.b.c shows abc.
TEST_F(LoadingScreenTest, StatusTextRules) {
  struct Case {
    const char* in;
    const char* shown;
    bool dots;
  } cases[] = {
      {"正在解压资源", "正在解压资源", false},  {"12.5MB", "12.5MB", false},
      {"连接服务器.", "连接服务器", true},      {"a.b.c", "abc", true},
      {"[b]重要[i]提示[b]", "重要提示", false}, {"[i]加载中.[b]", "加载中", true},
  };
  MainUpdateLoaidng* screen = Show();
  MainAutoPointPointPoint* dots = screen->ProgressTextAutoPoint;
  for (const Case& c : cases) {
    dots->SetText(c.in);
    EXPECT_EQ(Status(), c.shown) << c.in;
    EXPECT_EQ(dots->isAutoPoint, c.dots) << c.in;
  }
}

TEST_F(LoadingScreenTest, AnEmptyStatusClearsOnlyTheLabelAndANewTextKeepsTheCycle) {
  MainAutoPointPointPoint* dots = Show()->ProgressTextAutoPoint;
  SendTip("");
  Frame();
  dots->SetText("连接服务器.");
  Frame(1.01);
  Frame(1.01);
  EXPECT_EQ(Status(), "连接服务器..");
  // Two dots were showing; the new text does not restart the count, so the next step gives three.
  dots->SetText("加载.");
  Frame(1.01);
  EXPECT_EQ(Status(), "加载...");
  dots->SetText("");
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(dots->isAutoPoint);
  EXPECT_EQ(dots->cacheText, "加载");
  // Counting went on behind the empty label: the step after three dots is one, put behind the
  // cached text.
  Frame(1.01);
  EXPECT_EQ(Status(), "加载.");
  // A text without dots stays empty after an empty one.
  dots->SetText("12.5MB");
  dots->SetText("");
  // Counting is off for a size, so nothing rewrites the label although cacheText still holds the
  // old text.
  Frames(3, 1.01);
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(dots->cacheText, "12.5MB");
}

TEST_F(LoadingScreenTest, BarFillsOnUnscaledTimeAndTheGlowFollows) {
  MainUpdateLoaidng* screen = Show();
  EXPECT_FLOAT_EQ(screen->tranProgressW, 900);
  SendTip("x");
  Frame();
  // Game time stands still from here, so the bar can only move on unscaled time.
  player_.SetTimeScale(0);
  Frame(1.5);  // half of the 3 s loop
  const float v = screen->valueTo->value();
  EXPECT_GT(v, 0.5f);
  EXPECT_FLOAT_EQ(screen->progressSprite->fillAmount(), v);
  // The glow's x is measured from the middle of the 900 wide bar: a value of 0 gives -450, the
  // left end, 0.5 gives 0 and 1 gives 450.
  EXPECT_FLOAT_EQ(screen->progressEffect->localPosition.x, v * 900 - 450);
  // 1.5 s and 1.6 s make 3.1 s, past the end of the 3 s loop, so the value has dropped back below
  // v.
  Frame(1.6);  // restarted
  EXPECT_LT(screen->valueTo->value(), v);
  EXPECT_TRUE(screen->valueTo->isPlaying());

  // Hiding pauses it; showing the group again resumes the same animation.
  auto tween = screen->valueTo;
  panel_->SetActive(false);
  EXPECT_FALSE(screen->valueTo->isPlaying());
  Frame(1);
  const float paused = screen->valueTo->value();
  panel_->SetActive(true);
  SendTip("y");
  Frame(0.5);
  EXPECT_TRUE(screen->valueTo->isPlaying());
  EXPECT_EQ(screen->valueTo, tween);
  EXPECT_NE(screen->valueTo->value(), paused);
}

TEST_F(LoadingScreenTest, WithoutTheSwitchTheGroupStaysHiddenButTextAndBarRun) {
  allowProgress_ = false;
  MainUpdateLoaidng* screen = Show();
  SendTip("下载资源.");
  Frame();
  SendTip("解压资源.");
  Frames(10, 0.2);
  EXPECT_FALSE(screen->_instance->activeSelf());
  // Each text is set, then replaced by the version text as the group stays hidden.
  EXPECT_EQ(Status(), "正在获取版本信息");
  EXPECT_GT(screen->progressSprite->fillAmount(), 0);
  EXPECT_TRUE(screen->valueTo->isPlaying());
  for (const auto& item : Draw().items) EXPECT_FALSE(item.filled);
}

// The expected 1.25 is the aspect ratio of 2400x1080 over that of 1920x1080, 2.222 / 1.778. The
// narrower 1280x1024 is not shrunk but stays at 1, as do sizes with a zero side.
TEST_F(LoadingScreenTest, BottomStripWidensOnlyOnWideScreens) {
  struct Case {
    int w, h;
    float x;
  } cases[] = {{2400, 1080, 1.25f}, {1920, 1080, 1}, {1280, 1024, 1}, {0, 0, 1}, {1280, 0, 1}};
  for (const Case& c : cases) {
    platform::Screen::SetResolution(c.w, c.h);
    MainUpdateLoaidng* screen = Show();
    EXPECT_FLOAT_EQ(screen->buttomBgRectTran->transform()->localScale.x, c.x) << c.w << "x" << c.h;
    platform::DestroyImmediate(panel_);
  }
}

TEST_F(LoadingScreenTest, BackgroundPictureLoadsOpaque) {
  const auto jpeg = test_support::EncodeImage(32, 18, test_support::ImageFormat::Jpeg);
  std::ofstream(temp_.path() + "/update.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  // Replaces the fixture's address, which names a file that is not there, before Show() makes the
  // panel.
  VardelEngine::LauncherHooks::Of()->loadingPictureUrl = [this] { return "file://" + temp_.path() + "/update.jpg"; };
  platform::RawImage* bg = Show()->bg;
  EXPECT_TRUE(RunUntil([&] { return bg->texture != nullptr; }));
  EXPECT_EQ(bg->texture->width(), 32);
  EXPECT_EQ(bg->color, (platform::Color{1, 1, 1, 1}));
}

// The fixture's picture address stays in place here; no file is written under it, so the load
// fails.
TEST_F(LoadingScreenTest, AMissingBackgroundPictureIsLoggedAndLeavesTheTemplateColour) {
  test_support::ScopedLogCapture log;
  platform::RawImage* bg = Show()->bg;
  const platform::Color before = bg->color;
  EXPECT_TRUE(RunUntil([&] { return log.Contains("LoadTextureDone"); }));
  Frames(3);
  EXPECT_EQ(bg->texture, nullptr);
  EXPECT_EQ(bg->color, before);
}

TEST_F(LoadingScreenTest, DestroyingThePanelStopsTheBarAndTheListener) {
  MainUpdateLoaidng* screen = Show();
  SendTip("x");
  Frame();
  // Copied while the screen still exists, as it cannot be asked for its tween once the panel is
  // destroyed.
  auto tween = screen->valueTo;
  platform::Destroy(panel_);
  Frame();
  EXPECT_FALSE(tween->isActive());
  // No expectation follows; a listener left behind would act on the destroyed panel in these
  // frames.
  SendTip("after");
  Frames(2);  // nobody listens any more
}

}  // namespace
}  // namespace ui_test
