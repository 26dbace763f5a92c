// The desktop's native boxes (DialogManager through the desktop Java back
// end) shown as tip dialogs and pressed through the draw list the front ends
// use; the listener's callback runs on the main thread, as from Java.
#include "ui/native_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/dialog_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "support/log_capture.h"
#include "ui/support/launcher_fixture.h"

namespace ui_test {
namespace {

using Zad::DialogManager;

class NativeDialogsTest : public LauncherFixture {
 protected:
  NativeDialogsTest() { VardelEngine::NativeDialogs::Install(); }
  ~NativeDialogsTest() override { VardelEngine::NativeDialogs::Uninstall(); }

  // Presses the input button captioned `caption`; false when there is none.
  bool PressCaption(const std::string& caption) {
    platform::DrawList list = Draw();
    for (std::size_t i = 0; i < list.buttons.size(); ++i) {
      const platform::Text* shown = list.buttons[i]->Caption();
      if (shown && shown->text() == caption) return list.Press(static_cast<int>(i) + 1);
    }
    return false;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    for (auto* button : Draw().buttons) out.push_back(button->Caption() ? button->Caption()->text() : "");
    return out;
  }
};

TEST_F(NativeDialogsTest, EachButtonCallsBackOnTheMainThreadAfterThePress) {
  struct Case {
    bool confirm;
    const char* press;  // caption, or "X" for the close button
    const char* ran;
  } cases[] = {
      {true, "更新", "yes"}, {true, "稍后", "no"}, {true, "X", "no"}, {false, "好的", "ok"}, {false, "X", "ok"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> ran;
    if (c.confirm) {
      DialogManager::ShowConfirm(
          "更新", "下载 20 MB?", "更新", [&] { ran.push_back("yes"); }, "稍后", [&] { ran.push_back("no"); });
    } else {
      DialogManager::ShowMessage("公告", "维护", "好的", [&] { ran.push_back("ok"); });
    }
    EXPECT_TRUE(PressCaption(c.press)) << c.press;
    EXPECT_TRUE(ran.empty()) << c.press;  // posted, as from a Java thread
    Frame();
    EXPECT_EQ(ran, std::vector<std::string>{c.ran}) << c.press;
    Frame();
    EXPECT_TRUE(Draw().buttons.empty()) << c.press;
  }
}

TEST_F(NativeDialogsTest, EmptyLabelsKeepTheDefaultCaptions) {
  DialogManager::ShowConfirm("T", "M", "", nullptr, "", nullptr);
  const auto captions = Captions();
  EXPECT_NE(std::find(captions.begin(), captions.end(), T("Cancel")), captions.end());
  EXPECT_NE(std::find(captions.begin(), captions.end(), T("Sure")), captions.end());
  EXPECT_EQ(std::find(captions.begin(), captions.end(), ""), captions.end());
}

TEST_F(NativeDialogsTest, WithoutAFrontEndTheBoxIsLoggedAsUnanswerable) {
  VardelEngine::NativeDialogs::Uninstall();
  test_support::ScopedLogCapture log;
  DialogManager::ShowMessage("公告", "维护", "好的", nullptr);
  EXPECT_TRUE(log.Contains("DialogManager.showMessage: no front end to show \"公告\""));
  EXPECT_TRUE(Draw().buttons.empty());
}

}  // namespace
}  // namespace ui_test
