// Version comparison and the package offer of the init reply.
#include <gtest/gtest.h>

#include "bridge/network_helper.h"
#include "platform/objects/game_object.h"
#include "platform/ui/text.h"
#include "support/log_capture.h"
#include "ui/main_comm_tip_data.h"
#include "ui/main_download_package_panel_view.h"
#include "update/package_version.h"
#include "update/support/flow_fixture.h"

namespace update_test {
namespace {

using VardelEngine::GameHttpManager;

// Package versions as the offer compares them: every '.' removed, one signed
// 32-bit number each, 0 for what does not parse; and with the part-by-part
// build setting, dotted parts one by one.
TEST(VersionCompareTest, PackageVersionsCompareAsDotFreeNumbersOrByParts) {
  test_support::ScopedLogCapture quiet;  // each comparison logs its versions
  struct Case {
    const char* current;
    const char* server;
    bool newer;         // the dot-free rule (the default)
    bool newerByParts;  // the part-by-part setting
  } cases[] = {
      {"1.0.3", "1.0.3", false, false},
      {"1.0.3", "1.0.4", true, true},
      {"1.0.3", "1.0", false, false},  // 103 > 10
      {"1.0.9", "1.1.0", true, true},
      {"1.0.10", "1.1.0", false, true},  // 1010 > 110
      {"1.1.0", "1.0.10", true, false},
      {"1.0", "1.0.0", true, false},  // 10 < 100
      {"", "1.0.1", true, true},
      {"1.0.3", "", false, false},
      {"1.0.3", "x", false, false},
      {"103", "104", true, true},
      // Beyond 32 bits the number is 0: an offer never wins, a current version always loses to a positive one.
      {"1.0.3", "2.147.483.647", true, true},
      {"1.0.3", "2.147.483.648", false, true},
      {"1.0.3.20261201", "1.0.4", true, true},
      {"1.0.3.20261201", "1.0.3", true, false},
      {"1.0.3", "99999999999", false, false},
      {"-1", "0", true, true},
      {" 1.0.3\n", "1.0.4", true, true},
  };
  for (const bool byParts : {false, true}) {
    VardelEngine::PackageVersion::byParts = byParts;
    for (const Case& c : cases) {
      EXPECT_EQ(GameHttpManager::CheckVersion(VardelEngine::PackageVersion::Operand(c.current),
                                              VardelEngine::PackageVersion::Operand(c.server)),
                byParts ? c.newerByParts : c.newer)
          << c.current << " -> " << c.server << (byParts ? " by parts" : "");
    }
  }
  VardelEngine::PackageVersion::byParts = false;
  EXPECT_TRUE(GameHttpManager::CheckAssetsVersion("5", "4"));
  EXPECT_FALSE(GameHttpManager::CheckAssetsVersion("5", "5"));
}

TEST(VersionCompareTest, ANumberIsASigned32BitDecimalOrZero) {
  const struct {
    const char* text;
    std::int32_t number;
  } cases[] = {
      {"103", 103},
      {"", 0},
      {"x", 0},
      {"10x", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", 0},
      {" 7 ", 7},
      {"+8", 8},
      {"+-8", 0},
      {"1.0", 0},
      {"0x10", 0},
      {"\t12\r\n", 12},
  };
  for (const auto& c : cases) EXPECT_EQ(VardelEngine::PackageVersion::Number(c.text), c.number) << c.text;
}

class PackageOfferTest : public FlowFixture {
 protected:
  // Both arguments are raw JSON members without their outer braces: the first goes inside
  // switch_list, the second inside version_info.
  static std::string Reply(const std::string& switches, const std::string& package) {
    return R"({"param_list":{"update_url":"${CONTENT_URL}","switch_list":{)" + switches + R"(}},"version_info":{)" +
           package + "}}";
  }
  static constexpr const char* kPackage =
      R"("package_info":{"version":"1.0.4","url":"${CONTENT_URL}mirv.apk","md5":"0123456789abcdef0123456789abcdef",)"
      R"("size":2048,"msg":"有新版本"})";
  // Looks only at the canvas's direct children and returns the first match, or null while the
  // panel is not open, so it can be polled.
  VardelEngine::MainDownloadPackagePanelView* Panel() const {
    platform::Transform* root = canvas_->transform();
    for (int i = 0; i < root->childCount(); ++i) {
      if (auto* view = root->GetChild(i)->gameObject()->GetComponent<VardelEngine::MainDownloadPackagePanelView>()) {
        return view;
      }
    }
    return nullptr;
  }
};

TEST_F(PackageOfferTest, ANewerPackageOpensTheOfferAndItsButtonThePanel) {
  if (!Zad::NetworkHelper::isNetworkReachable()) GTEST_SKIP() << "no network interface";
  server_->SetInitReply(Reply(R"("update_package":true)", kPackage));
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  auto* offer = Dialogs().back();
  EXPECT_EQ(Title(offer), "版本更新");
  EXPECT_EQ(Message(offer), "有新版本");
  EXPECT_EQ(offer->mButtonFont_lbl->text(), "下载新版本");
  offer->MClick();
  // Either outcome ends the wait, because the kind of network decides whether a warning comes
  // before the panel.
  ASSERT_TRUE(RunUntil([this] { return Panel() || !Dialogs().empty(); }));
  if (!Panel()) Dialogs().back()->RClick();  // not on a local network: the "Sure" of the warning
  ASSERT_TRUE(RunUntil([this] { return Panel() != nullptr; }));
  // The file name takes the version without its dots: 1.0.4 becomes 104.
  EXPECT_NE(Panel()->savePath.find("mirv-104.apk"), std::string::npos) << Panel()->savePath;
  EXPECT_EQ(finishes_, 0);
}

TEST_F(PackageOfferTest, NoOfferWithoutTheSwitchAPackageOrANewerVersion) {
  // Each reply lacks one condition: the switch is off, there is no package, or the version is not
  // newer.
  const std::string cases[] = {
      Reply(R"("update_package":false)", kPackage),
      Reply(R"("update_package":true)", R"("assets_info":{"version":"0"})"),
      Reply(R"("update_package":true)", R"("package_info":{"version":"1.0.3","msg":"同版本"})"),
  };
  for (const std::string& reply : cases) {
    server_->SetInitReply(reply);
    http().packageInfo.reset();  // an offer of an earlier reply stays otherwise
    // finishes_ keeps counting across the replies, so each round compares with its own starting
    // value.
    const int before = finishes_;
    test_support::ScopedLogCapture log;
    http().Get_Http_InitInfo();
    // The flow goes on to the content check, which finds an empty stored list.
    ASSERT_TRUE(RunUntil([&] { return !Dialogs().empty() || finishes_ > before; })) << reply;
    for (auto* dialog : Dialogs()) EXPECT_NE(Title(dialog), "版本更新") << reply;
    // Answers whatever is open, so that the next round's wait is not met by an old dialog.
    for (auto* dialog : Dialogs()) dialog->MClick();
    Frames(2);
  }
}

TEST_F(PackageOfferTest, TheExternalSwitchHandsTheAddressToTheBrowser) {
  server_->SetInitReply(Reply(R"("update_package":true,"update_package_external":true)", kPackage));
  test_support::ScopedLogCapture numbers;
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  // The comparison's line shows the numbers compared.
  EXPECT_TRUE(numbers.Contains("Check---->CheckVersion-->currentVersion:103    serverVersion:104"));
  auto* offer = Dialogs().back();
  EXPECT_EQ(offer->mButtonFont_lbl->text(), "去下载");
  test_support::ScopedLogCapture log;
  offer->MClick();
  EXPECT_TRUE(log.Contains("Application.OpenURL " + server_->ContentUrl() + "mirv.apk"));
}

}  // namespace
}  // namespace update_test
