// Version comparison and the package offer of the init reply.
#include <gtest/gtest.h>

#include "bridge/network_helper.h"
#include "platform/game_object.h"
#include "platform/ui/text.h"
#include "support/log_capture.h"
#include "ui/main_comm_tip_data.h"
#include "ui/main_download_package_panel_view.h"
#include "update/support/flow_fixture.h"

namespace update_test {
namespace {

using VardelEngine::GameHttpManager;

TEST(VersionCompareTest, DottedPartsCompareAsNumbers) {
  test_support::ScopedLogCapture quiet;  // each comparison logs its versions
  struct Case {
    const char* current;
    const char* server;
    bool newer;
  } cases[] = {
      {"1.0.3", "1.0.3", false}, {"1.0.3", "1.0.4", true},   {"1.0.3", "1.0", false}, {"1.0.9", "1.1.0", true},
      {"1.0.10", "1.1.0", true}, {"1.1.0", "1.0.10", false}, {"", "1.0.1", true},     {"1.0.3", "x", false},
      {"103", "104", true},      {"1.0.3", "", false},       {"1.0", "1.0.0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameHttpManager::CheckVersion(c.current, c.server), c.newer) << c.current << " -> " << c.server;
  }
  EXPECT_TRUE(GameHttpManager::CheckAssetsVersion("5", "4"));
  EXPECT_FALSE(GameHttpManager::CheckAssetsVersion("5", "5"));
}

class PackageOfferTest : public FlowFixture {
 protected:
  static std::string Reply(const std::string& switches, const std::string& package) {
    return R"({"param_list":{"update_url":"${CONTENT_URL}","switch_list":{)" + switches + R"(}},"version_info":{)" +
           package + "}}";
  }
  static constexpr const char* kPackage =
      R"("package_info":{"version":"1.0.4","url":"${CONTENT_URL}mirv.apk","md5":"0123456789abcdef0123456789abcdef",)"
      R"("size":2048,"msg":"有新版本"})";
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
  ASSERT_TRUE(RunUntil([this] { return Panel() || !Dialogs().empty(); }));
  if (!Panel()) Dialogs().back()->RClick();  // not on a local network: the "Sure" of the warning
  ASSERT_TRUE(RunUntil([this] { return Panel() != nullptr; }));
  EXPECT_NE(Panel()->savePath.find("mirv-104.apk"), std::string::npos) << Panel()->savePath;
  EXPECT_EQ(finishes_, 0);
}

TEST_F(PackageOfferTest, NoOfferWithoutTheSwitchAPackageOrANewerVersion) {
  const std::string cases[] = {
      Reply(R"("update_package":false)", kPackage),
      Reply(R"("update_package":true)", R"("assets_info":{"version":"0"})"),
      Reply(R"("update_package":true)", R"("package_info":{"version":"1.0.3","msg":"同版本"})"),
  };
  for (const std::string& reply : cases) {
    server_->SetInitReply(reply);
    http().packageInfo.reset();  // an offer of an earlier reply stays otherwise
    const int before = finishes_;
    test_support::ScopedLogCapture log;
    http().Get_Http_InitInfo();
    // The flow goes on to the content check, which finds an empty stored list.
    ASSERT_TRUE(RunUntil([&] { return !Dialogs().empty() || finishes_ > before; })) << reply;
    for (auto* dialog : Dialogs()) EXPECT_NE(Title(dialog), "版本更新") << reply;
    for (auto* dialog : Dialogs()) dialog->MClick();
    Frames(2);
  }
}

TEST_F(PackageOfferTest, TheExternalSwitchHandsTheAddressToTheBrowser) {
  server_->SetInitReply(Reply(R"("update_package":true,"update_package_external":true)", kPackage));
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  auto* offer = Dialogs().back();
  EXPECT_EQ(offer->mButtonFont_lbl->text(), "去下载");
  test_support::ScopedLogCapture log;
  offer->MClick();
  EXPECT_TRUE(log.Contains("Application.OpenURL " + server_->ContentUrl() + "mirv.apk"));
}

}  // namespace
}  // namespace update_test
