// The terminal front end: the text grid, the answer rules, keys and rules
// answering dialogs in-process over pipes. The whole player on a real
// terminal is tests/e2e/player_process_test.cpp.
#include "platform/frontend/terminal_front_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/frontend/answer_rules.h"
#include "platform/frontend/text_grid.h"
#include "platform/objects/game_object.h"
#include "platform/ui/text.h"
#include "ui/main_tip_manager.h"
#include "ui/support/launcher_fixture.h"

namespace ui_test {
namespace {

using platform::AnswerRules;
using platform::TextGrid;

// The width counts terminal cells, not bytes or characters: four Chinese characters and the
// full-width colon take two each and "50.0%" takes five, 15 in all.
TEST(TextGridTest, WideGlyphsTakeTwoCells) {
  EXPECT_EQ(TextGrid::DisplayWidth("abc"), 3);
  EXPECT_EQ(TextGrid::DisplayWidth("下载进度：50.0%"), 4 * 2 + 2 + 5);
}

TEST(AnswerRulesTest, RulesAreTakenInOrderUntilUsedUp) {
  AnswerRules rules;
  std::string error;
  ASSERT_TRUE(AnswerRules::Parse("网络=1*2,版本=下载,失败=leave,quit", &rules, &error)) << error;
  struct Step {
    const char* dialog;
    int button;
    const char* caption;
    bool quit;
    bool leave;
  } steps[] = {
      {"网络错误", 1, "", false, false}, {"版本更新", 0, "下载", false, false}, {"下载失败", 0, "", false, true},
      {"网络错误", 1, "", false, false}, {"下载失败", 0, "", true, false},
  };
  for (const Step& s : steps) {
    auto answer = rules.Take(s.dialog);
    ASSERT_TRUE(answer) << s.dialog;
    EXPECT_EQ(answer->button, s.button) << s.dialog;
    EXPECT_EQ(answer->caption, s.caption) << s.dialog;
    EXPECT_EQ(answer->quit, s.quit) << s.dialog;
    EXPECT_EQ(answer->leave, s.leave) << s.dialog;
  }
  EXPECT_FALSE(rules.Take("网络错误"));
  for (const char* bad : {"1*x", "a=", "*3", "1*-1"}) EXPECT_FALSE(AnswerRules::Parse(bad, &rules, &error)) << bad;
}

// Two pipes take the place of a terminal: the test writes keys into keys_[1] and reads the output
// from screen_[0], while the front end holds the other ends.
class TerminalTest : public LauncherFixture {
 protected:
  TerminalTest() {
    EXPECT_EQ(::pipe(keys_), 0);
    EXPECT_EQ(::pipe(screen_), 0);
    ::fcntl(screen_[0], F_SETFL, O_NONBLOCK);
  }
  ~TerminalTest() override {
    for (int fd : {keys_[0], keys_[1], screen_[0], screen_[1]}) ::close(fd);
  }
  // Without input the descriptor is -1. The size is fixed at 80 x 24, so the output does not
  // depend on the terminal the tests run in.
  platform::TerminalFrontEnd* Install(std::optional<std::string> answers, bool withInput = true) {
    platform::TerminalFrontEnd::Options options;
    options.inputFd = withInput ? keys_[0] : -1;
    options.outputFd = screen_[1];
    options.answers = std::move(answers);
    options.columns = 80;
    options.rows = 24;
    std::string error;
    auto* front = platform::TerminalFrontEnd::Install(player_, options, &error);
    EXPECT_TRUE(front) << error;
    return front;
  }
  // Drains the pipe, so each call returns what was printed since the last one. The read end is
  // non-blocking: on an empty pipe read fails and ends the loop, where a blocking one would hang
  // the test.
  std::string Printed() {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(screen_[0], buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
  // The callbacks append to ran after this returns, so the string must outlive the dialog.
  platform::GameObject* Dialog(std::string* ran) {
    VardelEngine::MainTipParam param;
    param.Title = "网络错误";
    param.Text = "<b>连接失败</b>";
    param.LCallBack = [ran] { *ran += "L"; };
    param.RCallBack = [ran] { *ran += "R"; };
    return VardelEngine::MainTipManager::GetInstance()->OpenTip(param);
  }
  int keys_[2];
  int screen_[2];
};

TEST_F(TerminalTest, DrawsADialogBoxWithNumberedButtonsAndTagFreeText) {
  Install(std::nullopt);
  std::string ran;
  Dialog(&ran);
  Frame();
  const std::string printed = Printed();
  EXPECT_NE(printed.find("┌"), std::string::npos) << printed;
  EXPECT_NE(printed.find("网络错误"), std::string::npos) << printed;
  EXPECT_NE(printed.find("连接失败"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("<b>"), std::string::npos) << printed;  // markup styles, never shows
  EXPECT_EQ(printed.find("color="), std::string::npos) << printed;
  EXPECT_NE(printed.find("[1] 取消"), std::string::npos) << printed;
  EXPECT_NE(printed.find("[2] 确定"), std::string::npos) << printed;
  EXPECT_NE(printed.find("[3] X"), std::string::npos) << printed;
  Frame();
  EXPECT_EQ(Printed(), "");  // nothing new
}

TEST_F(TerminalTest, AKeyPressesItsButtonWithoutBlockingTheFrame) {
  auto* front = Install(std::nullopt);
  EXPECT_FALSE(front->rulesActive());
  std::string ran;
  // A Ref turns false once its object is destroyed, which a raw pointer could not show.
  platform::Ref<platform::GameObject> dialog(Dialog(&ran));
  Frames(5);  // no key yet: nothing waits
  EXPECT_TRUE(dialog);
  ASSERT_EQ(::write(keys_[1], "2", 1), 1);
  Frame();
  Frame();
  EXPECT_EQ(ran, "R");
  EXPECT_FALSE(dialog);
}

TEST_F(TerminalTest, RulesAnswerEachNewDialogOnceThenQuit) {
  // Rules without a title fit any dialog: the first gets button 1 (L), the second button 2 (R),
  // and the third finds no rule left, which requests quitting.
  Install(std::string("1,2"));
  std::string ran;
  Dialog(&ran);
  Frame();
  Frame();
  Dialog(&ran);
  Frame();
  Frame();
  EXPECT_EQ(ran, "LR");
  Dialog(&ran);
  Frame();
  EXPECT_TRUE(player_.quitRequested());
}

// With neither input nor answers given, the default rules press button 1 on three dialogs and
// request quitting at the fourth.
TEST_F(TerminalTest, WithoutAnyInputTheUnattendedRulesApply) {
  auto* front = Install(std::nullopt, false);
  EXPECT_TRUE(front->rulesActive());
  std::string ran;
  for (int i = 0; i < 3; ++i) {
    Dialog(&ran);
    Frames(2);
  }
  EXPECT_EQ(ran, "LLL");
  EXPECT_FALSE(player_.quitRequested());
  Dialog(&ran);
  Frame();
  EXPECT_TRUE(player_.quitRequested());
}

TEST_F(TerminalTest, ALeftDialogWaitsForAKeyAndGoesBackToTheRulesWhenInputEnds) {
  Install(std::string("leave*2,2"));
  std::string ran;
  platform::Ref<platform::GameObject> first(Dialog(&ran));
  Frames(3);
  EXPECT_TRUE(first);
  EXPECT_FALSE(player_.quitRequested());
  ASSERT_EQ(::write(keys_[1], "1", 1), 1);
  Frames(2);
  EXPECT_EQ(ran, "L");
  EXPECT_FALSE(first);

  platform::Ref<platform::GameObject> second(Dialog(&ran));
  Frames(2);
  EXPECT_TRUE(second);
  ::close(keys_[1]);  // nobody can press a key now: the next rule answers it
  keys_[1] = ::open("/dev/null", O_RDONLY);
  Frames(3);
  EXPECT_EQ(ran, "LR");
  EXPECT_FALSE(second);
  EXPECT_FALSE(player_.quitRequested());
}

TEST_F(TerminalTest, WithoutInputALeaveRuleEndsTheRunInsteadOfWaiting) {
  Install(std::string("leave"), false);
  std::string ran;
  Dialog(&ran);
  Frame();
  EXPECT_TRUE(player_.quitRequested());
  EXPECT_EQ(ran, "");
}

TEST_F(TerminalTest, AnEndedInputHandsOverToTheRules) {
  auto* front = Install(std::nullopt);
  ::close(keys_[1]);
  // With the write end closed, keys_[0] reports end of input. The slot gets a new descriptor so
  // that the destructor does not close the old number a second time.
  keys_[1] = ::open("/dev/null", O_RDONLY);
  Frame();
  EXPECT_TRUE(front->rulesActive());
}

}  // namespace
}  // namespace ui_test

namespace ui_test {
namespace {

// Rows of the grid from the box's top border to its bottom border.
std::vector<std::string> BoxRows(const TextGrid& grid) {
  std::vector<std::string> rows;
  bool in = false;
  for (int r = 0; r < grid.rows(); ++r) {
    const std::string row = grid.Row(r);
    if (row.find("┌") != std::string::npos) in = true;
    if (in) rows.push_back(row);
    if (row.find("└") != std::string::npos) break;
  }
  return rows;
}

class TerminalLayoutTest : public LauncherFixture {};

TEST_F(TerminalLayoutTest, ALongMessageWrapsThenCutsInsideTheBox) {
  platform::TextGrid grid(80, 24);
  // Display cells: about 10, 210 and 2000 characters of Chinese.
  for (const std::size_t length : {std::size_t{20}, std::size_t{420}, std::size_t{4000}}) {
    std::string message;
    while (TextGrid::DisplayWidth(message) < static_cast<int>(length)) message += "网络连接失败，请检查后重试。";
    VardelEngine::MainTipParam param;
    param.Title = "网络错误";
    param.Text = message;
    platform::GameObject* dialog = VardelEngine::MainTipManager::GetInstance()->OpenTip(param);
    grid.Render(Draw(), 1280, 720);
    const std::vector<std::string> rows = BoxRows(grid);
    ASSERT_GE(rows.size(), 6u) << length;
    // Every row of the box ends at its right border, the title's too.
    const int right = TextGrid::DisplayWidth(rows.front()) - 1;
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
      EXPECT_EQ(TextGrid::DisplayWidth(rows[i]) - 1, right) << length << ": " << rows[i];
      EXPECT_EQ(rows[i].substr(rows[i].size() - std::string("│").size()), "│") << length << ": " << rows[i];
    }
    const std::string box = [&] {
      std::string all;
      for (const auto& row : rows) all += row + "\n";
      return all;
    }();
    EXPECT_NE(box.find("[3] X"), std::string::npos) << box;
    EXPECT_NE(box.find("[1] 取消"), std::string::npos) << box;  // the buttons' row is not overwritten
    EXPECT_NE(box.find("网络错误"), std::string::npos) << box;
    EXPECT_EQ(box.find("…") != std::string::npos, length > 300) << box;
    platform::DestroyImmediate(dialog);
  }
}

}  // namespace
}  // namespace ui_test
