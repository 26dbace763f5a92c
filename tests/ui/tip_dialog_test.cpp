// Tip dialogs from the built-in "tippanel" template, pressed through the
// draw list the front ends use.
#include <gtest/gtest.h>

#include "platform/objects/game_object.h"
#include "platform/objects/template.h"
#include "platform/system/console_log.h"
#include "platform/ui/text.h"
#include "support/log_capture.h"
#include "ui/launcher_resources.h"
#include "ui/main_comm_tip_data.h"
#include "ui/main_tip_manager.h"
#include "ui/support/launcher_fixture.h"

namespace ui_test {
namespace {

using VardelEngine::MainCommTipData;
using VardelEngine::MainTipManager;
using VardelEngine::MainTipParam;

class TipDialogTest : public LauncherFixture {
 protected:
  platform::GameObject* Open(const MainTipParam& param) { return MainTipManager::GetInstance()->OpenTip(param); }
  // Reads the button's own active flag. The name must exist below Frame, since the result of Find
  // is used unchecked.
  static bool Shown(platform::GameObject* dialog, const char* button) {
    return dialog->transform()->Find(std::string("Frame/") + button)->gameObject()->activeSelf();
  }
  // Presses the input button whose caption is `caption`.
  bool PressCaption(const std::string& caption) {
    // Built anew for each press, so it reflects dialogs opened or closed since the last one. A
    // button that a newer dialog covers is not in the list, and pressing it by caption returns
    // false.
    platform::DrawList list = Draw();
    for (std::size_t i = 0; i < list.buttons.size(); ++i) {
      // Press counts buttons from 1, the vector from 0.
      if (list.buttons[i]->Caption()->text() == caption) return list.Press(static_cast<int>(i) + 1);
    }
    return false;
  }
};

TEST_F(TipDialogTest, DefaultsShowCancelAndSureWithTheMessageInItsColour) {
  MainTipParam param;
  param.Text = "网络连接失败";
  platform::GameObject* dialog = Open(param);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->transform()->parent(), canvas_->transform());
  EXPECT_EQ(Label(dialog, "Frame/Title")->text(), "提示");
  // The label holds the message wrapped in a colour tag; PlainText gives it back without the tag.
  EXPECT_EQ(Label(dialog, "Frame/Content")->text(), "<color=#381414>网络连接失败</color>");
  EXPECT_EQ(Label(dialog, "Frame/Content")->PlainText(), "网络连接失败");
  EXPECT_EQ(Label(dialog, "Frame/LButton/Caption")->text(), "取消");
  EXPECT_EQ(Label(dialog, "Frame/RButton/Caption")->text(), "确定");
  EXPECT_EQ(Label(dialog, "Frame/MButton/Caption")->text(), "知道了");
  EXPECT_TRUE(Shown(dialog, "LButton"));
  EXPECT_TRUE(Shown(dialog, "RButton"));
  // The middle button has its caption set even in a two-button dialog, where it stays hidden, so
  // hiding has to be tested apart from the text.
  EXPECT_FALSE(Shown(dialog, "MButton"));

  // An empty message still gets the wrapper, with nothing between the tags.
  MainTipParam empty;
  EXPECT_EQ(Label(Open(empty), "Frame/Content")->text(), "<color=#381414></color>");
}

TEST_F(TipDialogTest, EachButtonRunsItsCallbackOnceAndClosesTheDialog) {
  struct Case {
    bool oneButton;
    bool closeCallback;
    const char* press;  // caption, or "X" for the close button
    // X runs XXCallBack when there is one, whichever layout is used. Without it, X acts as the
    // button that dismisses the dialog: the middle one with one button, the left one with two.
    const char* ran;
  } cases[] = {
      {false, false, "取消", "L"}, {false, false, "确定", "R"}, {true, false, "知道了", "M"}, {true, false, "X", "M"},
      {false, false, "X", "L"},    {true, true, "X", "XX"},     {false, true, "X", "XX"},
  };
  for (const Case& c : cases) {
    std::string ran;
    MainTipParam param;
    param.isOneButton = c.oneButton;
    param.LCallBack = [&] { ran += "L"; };
    param.RCallBack = [&] { ran += "R"; };
    param.MCallBack = [&] { ran += "M"; };
    if (c.closeCallback) param.XXCallBack = [&] { ran += "XX"; };
    // Watches the object's lifetime: the Ref must still hold after the press and turn false after
    // the next frame.
    platform::Ref<platform::GameObject> dialog(Open(param));
    EXPECT_TRUE(PressCaption(c.press)) << c.press;
    // A second press in the same frame counts for nothing.
    dialog->GetComponent<MainCommTipData>()->LClick();
    EXPECT_EQ(ran, c.ran) << c.oneButton << c.closeCallback << c.press;
    // Closing leaves the object alive until the frame runs, so code still running inside a
    // button's callback does not lose its dialog.
    EXPECT_TRUE(dialog);
    Frame();
    EXPECT_FALSE(dialog) << c.press;
  }
}

TEST_F(TipDialogTest, TheNewestDialogIsOnTopAndAloneTakesInput) {
  MainTipParam first;
  first.Text = "first";
  first.isOneButton = true;
  int firstPressed = 0;
  first.MCallBack = [&] { ++firstPressed; };
  platform::GameObject* a = Open(first);
  MainTipParam second;
  second.Text = "second";
  // A callback that opens a new dialog gets a fresh one while the old stays for the frame.
  platform::GameObject* opened = nullptr;
  // Reuses first's parameters, so the reopened dialog and the original count into the same
  // firstPressed, which ends at 2.
  second.RCallBack = [&] { opened = Open(first); };
  platform::GameObject* b = Open(second);
  EXPECT_EQ(canvas_->transform()->children().back(), b->transform());
  EXPECT_EQ(Draw().buttons.size(), 3u);  // close, cancel, sure of the second
  // The first dialog is still open and has this button, but the second one's backdrop keeps it out
  // of the draw list.
  EXPECT_FALSE(PressCaption("知道了"));

  EXPECT_TRUE(PressCaption("确定"));
  ASSERT_TRUE(opened);
  // At this point three dialogs exist: the first, the second waiting to be destroyed, and the new
  // one. Handing out an existing object here would lose the reopened dialog when the old one goes.
  EXPECT_NE(opened, a);
  EXPECT_FALSE(b->IsDestroyed());
  // Removes the second dialog, which leaves the reopened one on top.
  Frame();
  EXPECT_TRUE(PressCaption("知道了"));  // the reopened one
  Frame();
  EXPECT_TRUE(PressCaption("知道了"));  // then the first
  EXPECT_EQ(firstPressed, 2);
}

TEST_F(TipDialogTest, ServerMarkupStylesTheMessageInsideItsColour) {
  MainTipParam param;
  param.Text = "<color=#ff0000>活动</color> & <b>奖励</b><size=30><i>今日";
  platform::Text* content = Label(Open(param), "Frame/Content");
  EXPECT_EQ(content->PlainText(), "活动 & 奖励今日");
  auto spans = content->Spans();
  ASSERT_EQ(spans.size(), 4u);
  EXPECT_FLOAT_EQ(spans[0].color.r, 1);
  EXPECT_FLOAT_EQ(spans[1].color.r, 0x38 / 255.0f);
  EXPECT_TRUE(spans[2].bold);
  EXPECT_TRUE(spans[3].italic);
  EXPECT_EQ(spans[3].size, 30);
  EXPECT_FLOAT_EQ(spans[3].color.r, 0x38 / 255.0f);

  // Its own closing tags cannot end the message colour early.
  param.Text = "</color>免费";
  EXPECT_EQ(Label(Open(param), "Frame/Content")->PlainText(), "</color>免费");
}

TEST_F(TipDialogTest, AnOverlongMessageIsCutToItsBound) {
  MainTipParam param;
  param.Text = std::string(MainCommTipData::kMaxMessageBytes + 100, 'a');
  const std::string shown = Label(Open(param), "Frame/Content")->PlainText();
  EXPECT_EQ(shown, std::string(MainCommTipData::kMaxMessageBytes, 'a'));
}

// The template is instantiated directly, not through OpenTip, so no parameters or callbacks were
// ever handed to the component.
TEST_F(TipDialogTest, PressBeforeInitRunsNothingAndStillCloses) {
  auto tip = VardelEngine::LauncherResources::LoadTemplate("tippanel");
  platform::Ref<platform::GameObject> dialog(tip->Instantiate(canvas_->transform()));
  dialog->GetComponent<MainCommTipData>()->CloseClick();
  Frame();
  EXPECT_FALSE(dialog);
}

TEST_F(TipDialogTest, ABrokenTemplateIsReportedAndNoCallbackRuns) {
  test_support::ScopedLogCapture log;
  std::string error;
  // This template parses but has a name and nothing else, so its instance lacks the
  // MainCommTipData that OpenTip looks for.
  MainTipManager::GetInstance()->tippanelTemplate =
      platform::Template::Parse("tippanel", R"({"name": "tippanel"})", nullptr, &error);
  bool ran = false;
  MainTipParam param;
  param.LCallBack = [&] { ran = true; };
  EXPECT_EQ(Open(param), nullptr);
  EXPECT_TRUE(log.Contains("MainTipManager OpenTip MainCommTipData is null!"));
  Frame();
  // The instance made from the broken template must not stay behind on the canvas.
  EXPECT_EQ(canvas_->transform()->childCount(), 1);  // the camera only

  // No template at all (no built-in resources).
  MainTipManager::GetInstance()->tippanelTemplate.reset();
  // With the manager's template reset, OpenTip has to look for it again, and a data folder without
  // resources makes that fail. The fixture's destructor restores the saved config.
  platform::ApplicationConfig config = platform::Application::config();
  config.dataPath = temp_.path();
  platform::Application::Configure(config);
  EXPECT_EQ(Open(param), nullptr);
  EXPECT_TRUE(log.Contains("MainTipManager OpenTip tippanel template is missing!"));
  // Covers both failures: a dialog that never opened must not run its callbacks.
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace ui_test
