// The launcher's built-in texts: what dialogs show when the package's
// preload texts are missing, and that they cover every key the package has.
#include "ui/launcher_texts.h"

#include <gtest/gtest.h>

#include "content_pipeline/content_pipeline.h"
#include "loader/launcher_data.h"
#include "platform/objects/game_object.h"
#include "platform/ui/text.h"
#include "support/log_capture.h"
#include "ui/launcher_hooks.h"
#include "ui/main_tip_manager.h"
#include "ui/support/launcher_fixture.h"

namespace ui_test {
namespace {

using VardelEngine::LauncherHooks;
using VardelEngine::LauncherTexts::Fallback;

TEST(LauncherTextsTest, EveryPackageKeyHasABuiltInText) {
  // The loop goes from the package's keys to the built-in ones, so a key added to the package
  // without a built-in text, or with a different one, fails here and is named in the message.
  for (const auto& [key, text] : content_pipeline::PreloadTexts()) {
    const auto fallback = Fallback(key);
    // An ASSERT, as the next line dereferences the result.
    ASSERT_TRUE(fallback) << key;
    EXPECT_EQ(*fallback, text) << key;
  }
  EXPECT_FALSE(Fallback("No_Such_Key"));
}

class MissingTextsTest : public LauncherFixture {
 protected:
  // The package's texts are only `texts`.
  void Only(VardelEngine::PreLoadTextMap texts) {
    // Replaces the whole map that the fixture's constructor filled, so keys not passed in are
    // really missing.
    VardelEngine::LauncherData::Current()->texts = std::move(texts);
    // The warning is given once until this flag is cleared; without the reset the second case of a
    // loop would count none.
    LauncherHooks::Of()->fallbackWarned = false;
  }
};

TEST_F(MissingTextsTest, DialogsShowTheBuiltInTextsWithOneWarning) {
  struct Case {
    const char* name;
    VardelEngine::PreLoadTextMap texts;
  } cases[] = {
      {"no texts", {}},
      {"other keys only", {{"Retry", "重试"}}},
  };
  for (const Case& c : cases) {
    test_support::ScopedLogCapture log;
    Only(c.texts);
    VardelEngine::MainTipParam param;
    param.Text = LauncherHooks::Text("Network_Error");
    platform::GameObject* dialog = VardelEngine::MainTipManager::GetInstance()->OpenTip(param);
    ASSERT_TRUE(dialog) << c.name;
    EXPECT_EQ(Label(dialog, "Frame/Title")->text(), "提示") << c.name;
    EXPECT_EQ(Label(dialog, "Frame/Content")->PlainText(), "网络错误") << c.name;
    EXPECT_EQ(Label(dialog, "Frame/LButton/Caption")->text(), "取消") << c.name;
    EXPECT_EQ(Label(dialog, "Frame/RButton/Caption")->text(), "确定") << c.name;
    // Content, title and both captions miss their keys, yet together they log a single line. The
    // capture is new in each pass, so the count starts from zero.
    EXPECT_EQ(log.Count("launcher texts: the package's preload texts have no"), 1u) << c.name;
    platform::DestroyImmediate(dialog);
  }
}

TEST_F(MissingTextsTest, ThePackagesTextWinsAndOnlyMissingKeysFallBack) {
  test_support::ScopedLogCapture log;
  Only({{"Title_Tip", "公告"}});
  EXPECT_EQ(LauncherHooks::Text("Title_Tip"), "公告");
  EXPECT_FALSE(log.Contains("launcher texts"));
  EXPECT_EQ(LauncherHooks::Text("Sure"), "确定");
  // A key that neither side knows gives an empty string.
  EXPECT_EQ(LauncherHooks::Text("No_Such_Key"), "");
  // Two of the lookups above missed, Sure and No_Such_Key, with still one warning between them.
  EXPECT_EQ(log.Count("launcher texts"), 1u);
}

}  // namespace
}  // namespace ui_test
