// The start-up per path, in-process against the development server: the real
// boot scene updates the sample game's content, hands over and the sample
// game runs; the failing paths end in their dialogs, whose buttons go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "boot/desktop_channel.h"
#include "boot/load_dll.h"
#include "bridge/network_helper.h"
#include "e2e/support/boot_flow.h"
#include "platform/objects/game_object.h"
#include "platform/objects/transform.h"
#include "platform/ui/text.h"
#include "ui/main_comm_tip_data.h"
#include "ui/main_download_package_panel_view.h"
#include "update/free_space_probe.h"
#include "util/file_helper.h"

namespace e2e_test {
namespace {

using VardelEngine::MainCommTipData;

// The tab belongs to the match: a record starting "100100" does not count as a report of "10010".
// Searching backwards from position 0 tests the start of the record alone.
bool AnyReportStartsWith(const std::vector<std::string>& records, const std::string& id) {
  for (const auto& record : records) {
    if (record.rfind(id + "\t", 0) == 0) return true;
  }
  return false;
}

TEST_F(BootFlowTest, AFreshInstallUpdatesHandsOverAndRunsTheGame) {
  StartBoot();
  ASSERT_TRUE(RunUntilGameDone()) << "the sample game did not run to its end";
  EXPECT_TRUE(Logged("SampleGame: texture 1x1"));
  EXPECT_TRUE(Logged("SampleGame: text 你好，世界"));
  EXPECT_TRUE(Logged("SampleGame: path found"));
  EXPECT_TRUE(Logged("HideLoadingpanel-------------------------"));
  EXPECT_FALSE(Logged("load unverified"));
  // Proves the game ran on downloaded content: with nothing fetched, the package's older content
  // could otherwise explain a finished run.
  EXPECT_GT(ContentFilesServed(), 0);
  EXPECT_EQ(server().InitQueries().size(), 1u);
  EXPECT_EQ(std::filesystem::exists(data_ + "/cache1/ab/basegamell.assetbundle"), true);
  // The launch milestones: start, init query sent and answered, update check.
  const auto reports = server().Reports();
  // Each milestone is looked up by itself, so this checks that the reports arrived and says
  // nothing about their order.
  for (const char* id : {"10000", "10010", "10020", "10030"}) {
    EXPECT_TRUE(AnyReportStartsWith(reports, id)) << "no report " << id;
  }
  EXPECT_FALSE(Dialog());
}

TEST_F(BootFlowTest, TheSecondStartFindsTheContentCurrentAndDownloadsNothing) {
  StartBoot();
  ASSERT_TRUE(RunUntilGameDone());
  // The server lives through both starts and its count is not reset, so the first start's number
  // is the baseline for the second.
  const int first = ContentFilesServed();
  ASSERT_GT(first, 0);
  StopPlayer();
  // Without this the "SampleGame: done" line of the first run would still be in the capture, and
  // RunUntilGameDone would accept a second start that quit without running the game.
  ResetLog();

  StartBoot();
  ASSERT_TRUE(RunUntilGameDone()) << "the second start did not reach the game";
  EXPECT_EQ(ContentFilesServed(), first) << "the second start downloaded content";
  EXPECT_EQ(server().InitQueries().size(), 2u);
}

// The first content server fails two files every time; each is fetched from
// the second on the automatic retry, and nobody is asked.
TEST_F(BootFlowTest, AFailingContentServerIsRetriedOnTheSecond) {
  for (const char* path : {"/ab/basegamell.assetbundle", "/data/vdm/sample.navmap"}) {
    server().content().Fail(path, {.body = {}, .status = 500}, -1);
  }
  StartBoot();
  ASSERT_TRUE(RunUntilGameDone());
  for (const char* path : {"/ab/basegamell.assetbundle", "/data/vdm/sample.navmap"}) {
    // The first server may be asked more than once before the switch, so only a lower bound holds
    // there; the second must deliver each file with exactly one request.
    EXPECT_GE(server().content().Hits(path), 1) << path;
    EXPECT_EQ(server().content2().Hits(path), 1) << path;
  }
  EXPECT_FALSE(Logged("弹出确认框"));
}

TEST_F(BootFlowTest, AFailedUpdateListIsAskedForAgainFromItsDialog) {
  server().content().Fail("/unpackServer.json", {.body = {}, .status = 500}, -1);
  StartBoot();
  ASSERT_TRUE(RunUntil([this] { return Dialog() != nullptr; }));
  EXPECT_EQ(Title(Dialog()), "网络错误");
  EXPECT_EQ(Message(Dialog()), "资源文件更新失败");
  EXPECT_EQ(ContentFilesServed(), 0);
  // Mending comes before the click, because the click sends the request again and would meet the
  // same failure.
  server().content().ClearFaults();
  Dialog()->MClick();
  EXPECT_TRUE(RunUntilGameDone());
}

// Both cases take one path: break the init query, read the dialog, mend the server, click, and run
// the game to its end. The first fails inside a reply that carries a message, which the dialog
// shows; the second fails at the HTTP status and gets the client's own text.
TEST_F(BootFlowTest, AFailedInitQueryIsSentAgainFromItsDialog) {
  const struct {
    const char* name;
    std::function<void(dev_server::DevServer&)> fail, mend;
    const char* title;
    const char* message;
  } cases[] = {
      {"server message", [](dev_server::DevServer& s) { s.SetInitError("服务器维护中"); },
       [](dev_server::DevServer& s) { s.SetInitError(""); }, "提示", "服务器维护中"},
      {"status 500", [](dev_server::DevServer& s) { s.init().Fail("/query.php", {.body = {}, .status = 500}, -1); },
       [](dev_server::DevServer& s) { s.init().ClearFaults(); }, "网络错误", "获取服务器列表失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves a fully updated data folder behind. Deleting it, while no player is
    // running, makes the second case a fresh install again.
    std::filesystem::remove_all(data_);
    ResetLog();
    c.fail(server());
    // The server is shared by both cases and its counters keep rising, so each case measures from
    // its own starting values.
    const int queries = server().init().Hits("/query.php");
    const int files = ContentFilesServed();
    StartBoot();
    ASSERT_TRUE(RunUntil([this] { return Dialog() != nullptr; }));
    EXPECT_EQ(Title(Dialog()), c.title);
    EXPECT_EQ(Message(Dialog()), c.message);
    EXPECT_EQ(ContentFilesServed(), files);
    c.mend(server());
    Dialog()->MClick();
    EXPECT_TRUE(RunUntilGameDone());
    // One query that failed and one sent by the click. The first case goes from 0 to 2, the second
    // from 2 to 4.
    EXPECT_EQ(server().init().Hits("/query.php"), queries + 2);
    StopPlayer();
  }
}

TEST_F(BootFlowTest, ANewerPackageIsOfferedAndItsPanelFetchesTheOffer) {
  if (!Zad::NetworkHelper::isNetworkReachable()) GTEST_SKIP() << "no network interface: the offer asks to quit";
  const std::string apk = "the new package's bytes";
  server().content().Put("/vardel-104.apk", apk);
  // The switch turns the package offer on, and the version info describes it. Size and MD5 are
  // computed from the served bytes (23 of them), so the panel's check of the download can succeed.
  server().SetInitReply(InitReply(R"("update_package":true)",
                                  R"("package_info":{"version":"1.0.4","url":"${CONTENT_URL}vardel-104.apk","md5":")" +
                                      VardelEngine::FileHelper::GetMD5HashHex(apk) + R"(","size":)" +
                                      std::to_string(apk.size()) + R"(,"msg":"发现新版本"})"));
  StartBoot();
  ASSERT_TRUE(RunUntil([this] { return Dialog() != nullptr; }));
  EXPECT_EQ(Title(Dialog()), "版本更新");
  EXPECT_EQ(Message(Dialog()), "发现新版本");
  Dialog()->MClick();
  // Looks the panel up afresh on every call and gives null while the canvas has none, so the waits
  // below can poll it without holding a pointer.
  auto panel = [this]() -> VardelEngine::MainDownloadPackagePanelView* {
    platform::Transform* canvas = boot_->UpdateLaucherUICanvas.get();
    for (int i = 0; i < canvas->childCount(); ++i) {
      if (auto* view = canvas->GetChild(i)->gameObject()->GetComponent<VardelEngine::MainDownloadPackagePanelView>())
        return view;
    }
    return nullptr;
  };
  // The click leads either straight to the panel or to one more dialog first, depending on the
  // machine's network; waiting for either keeps the test independent of it.
  ASSERT_TRUE(RunUntil([&] { return panel() || Dialog(); }));
  if (!panel()) Dialog()->RClick();  // not on a local network: the "Sure" of the warning
  ASSERT_TRUE(RunUntil([&] { return panel() != nullptr; }));
  // The panel fetches the offered address and accepts it by its size and MD5.
  ASSERT_TRUE(RunUntil([&] { return panel()->isDownloadDone; }));
  EXPECT_NE(panel()->savePath.find("104"), std::string::npos) << panel()->savePath;
  // Compares the saved file byte for byte with what was served, independently of the panel's own
  // check. Binary mode keeps the bytes unchanged.
  std::ifstream saved(panel()->savePath, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()), apk);
  // The package ends the flow: no content, no game.
  EXPECT_EQ(server().content().Hits("/unpackServer.json"), 0);
  EXPECT_EQ(server().content().Hits("/ab/basegamell.assetbundle"), 0);
  EXPECT_FALSE(Logged("SampleGame: the game started"));
}

// Content signed with another key: downloaded and recorded, but the module
// image is refused; the dialog's retry fetches it again, its quit quits.
TEST_F(BootFlowTest, AModuleImageWithABadSignatureIsNotLoaded) {
  // Both servers must change: with good images on the second one, an automatic retry there could
  // supply a valid file. The update list of this tree carries the right signature, so the start
  // gets as far as the images.
  server().content().ServeFolder(Trees().otherServer);
  server().content2().ServeFolder(Trees().otherServer);
  StartBoot();
  ASSERT_TRUE(RunUntil([this] { return Dialog() != nullptr; }));
  EXPECT_TRUE(Logged("image basegamell.assetbundle not loaded: the signature does not match the image"));
  EXPECT_EQ(Title(Dialog()), "提示");
  EXPECT_EQ(Message(Dialog()), "资源文件更新失败");
  EXPECT_EQ(Dialog()->lButtonFont_lbl->text(), "重新下载");
  EXPECT_EQ(Dialog()->rButtonFont_lbl->text(), "退出");

  // Retry: the same bad image again, refused again.
  const int fetched = server().content().Hits("/ab/basegamell.assetbundle");
  Dialog()->LClick();
  // The dialog alone would not prove a retry, since the one just clicked might still be found. The
  // hit count has to rise as well.
  ASSERT_TRUE(RunUntil([&] { return server().content().Hits("/ab/basegamell.assetbundle") > fetched && Dialog(); }));
  // The log was not reset, so this is the refusal of the first attempt plus that of the retry.
  EXPECT_EQ(LoggedCount("the signature does not match the image"), 2u);
  Dialog()->RClick();
  EXPECT_TRUE(RunUntil([this] { return player_->quitRequested(); }));
  EXPECT_FALSE(Logged("SampleGame: the game started"));
}

TEST_F(BootFlowTest, TheRetryOfARefusedImageLoadsTheMendedOne) {
  server().content().ServeFolder(Trees().otherServer);
  server().content2().ServeFolder(Trees().otherServer);
  StartBoot();
  ASSERT_TRUE(RunUntil([this] { return Dialog() != nullptr; }));
  // The good tree replaces the bad one while the dialog is open. The retry must therefore fetch
  // the image again; reusing the refused copy from the data folder would fail again.
  server().content().ServeFolder(Trees().server);
  server().content2().ServeFolder(Trees().server);
  Dialog()->LClick();
  EXPECT_TRUE(RunUntilGameDone());
}

TEST_F(BootFlowTest, TooLittleDiskSpaceIsADialogBeforeAnyDownload) {
  // Reports 1024 bytes free for whatever path is asked, far less than the sample content needs,
  // without having to fill a real disk.
  VardelEngine::SetFreeSpaceProbe([](const std::string&) { return std::uint64_t{1024}; });
  StartBoot();
  ASSERT_TRUE(RunUntil([this] { return Dialog() != nullptr; }));
  EXPECT_EQ(Title(Dialog()), "提示");
  EXPECT_NE(Message(Dialog()).find("存储空间不足"), std::string::npos) << Message(Dialog());
  EXPECT_EQ(ContentFilesServed(), 0);
  // The probe is set for the whole process, not for this fixture. Taking it away before the click
  // lets the restarted update see the real free space and go on.
  VardelEngine::SetFreeSpaceProbe(nullptr);
  Dialog()->MClick();
  EXPECT_TRUE(RunUntilGameDone());
}

// Without the player's address the desktop channel gives none, so the query
// goes to the build's default init domain: in tests that is refused at once.
TEST_F(BootFlowTest, AnInitAddressOffTheMachineFailsAtOnce) {
  DesktopChannel::initUrl.clear();
  StartBoot();
  // Ten seconds instead of the usual thirty: a query that hung until a long timeout would fail
  // here.
  ASSERT_TRUE(RunUntil([this] { return Dialog() != nullptr; }, 10));
  EXPECT_TRUE(Logged("当前使用默认的域名！"));
  EXPECT_EQ(Message(Dialog()), "获取服务器列表失败");
  // The failure must not come from the development server, so that server may not have seen a
  // query at all.
  EXPECT_TRUE(server().InitQueries().empty());
}

}  // namespace
}  // namespace e2e_test
