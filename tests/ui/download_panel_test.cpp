// The package download panel against the loopback content server answering
// from a package file, with each fault a download must survive, on the
// hand-driven clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/http/http_client.h"
#include "platform/http/http_request.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/system/console_log.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/content_server.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "ui/main_download_package_panel_view.h"
#include "ui/package_file.h"
#include "ui/support/launcher_fixture.h"

namespace ui_test {
namespace {

using test_support::Answer;
using test_support::Fault;
using test_support::ReadFile;
using test_support::WriteFile;
using VardelEngine::MainDownloadPackagePanelView;

// Repeatable bytes that show when a piece lands at the wrong offset. i * 131 alone would repeat
// every 256 bytes; i / 997 shifts the sequence by one every 997. Byte 1 is 131, and byte 997 is
// (130607 + 1) & 0xff = 48.
std::string Pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 997) & 0xff);
  return out;
}

// 400000 bytes make the shares easy to follow: 40% is 160000 and half is 200000.
const std::string kPackage = Pattern(400000);
const std::string kPath = "/package.apk";
// MD5 of kPackage, computed once through the same helper the panel uses.
std::string PackageMd5(const std::string& folder) {
  // The probe has a name of its own, so the panel does not take it for a partly downloaded
  // package.
  WriteFile(folder + "/md5-probe", kPackage);
  return *VardelEngine::PackageFile::Md5Hex(folder + "/md5-probe");
}

// Serves the package from a loopback server and opens the real panel against it. A test arms a
// fault, opens the panel, runs frames, and then compares the ranges the server was asked for with
// the file on disk. The failure cases clear the fault and press the button again to check the
// retry.
class DownloadPanelTest : public LauncherFixture {
 protected:
  DownloadPanelTest() {
    const std::string source = temp_.path() + "/source.apk";
    WriteFile(source, kPackage);
    server_.PutFile(kPath, source);
  }
  // The panel names its file after the offered version, and 102 is the version Open fills in.
  std::string SavePath() const { return temp_.path() + "/mirv-102.apk"; }

  // Defaults are filled in for missing keys only, so an offer with an empty url keeps it, which
  // the tests for a missing address need. root_ and panel_ are replaced on each call, so a test
  // that opens several panels has to destroy the old one itself.
  MainDownloadPackagePanelView* Open(std::map<std::string, std::string> offer = {}) {
    if (!offer.count("url")) offer["url"] = server_.Url(kPath);
    if (!offer.count("version")) offer["version"] = "102";
    root_ = Instantiate("DownloadPackagePanel");
    panel_ = root_->GetComponent<MainDownloadPackagePanelView>();
    panel_->Init(offer);
    return panel_;
  }
  std::string Caption() { return Label(root_, "Frame/Begin/Caption")->text(); }
  std::string Progress() { return Label(root_, "Frame/Progress")->text(); }
  float Fill() { return panel_->progress_spr->fillAmount(); }
  // Button numbers start at 1, while the buttons list in a DrawList starts at 0.
  bool Press() { return Draw().Press(1); }  // the panel's one button
  // Runs until the panel stops transferring (done, failed or stalled out).
  bool RunUntilIdle(double seconds = 1.0 / 30) {
    // Idle covers both phases, the size query and the transfer. The second argument is the clock
    // time per frame; a step of 1.0 gets past a long timeout in few frames.
    return RunUntil([&] { return !panel_->isDownloading && !panel_->isSizing(); }, seconds);
  }
  // Calls of the system installer, which the desktop Java side logs with the
  // length of its argument (for `path`, when given).
  std::size_t Installs(const std::string& path = {}) {
    if (path.empty()) return log_.Count("DeviceTool.installApk(");
    // The log holds the length of the path and not its text, so two paths of equal length count as
    // the same.
    return log_.Count("DeviceTool.installApk(String(" + std::to_string(path.size()) + "))");
  }
  // Clock time for the three-second wait before the installer.
  void WaitForInstaller() { Frames(4, 1.0); }
  // Newest tip dialog under the canvas, if it is the failure dialog.
  bool FailureDialogShown() {
    // Any dialog with this title counts, also one left from an earlier failure, so tests that open
    // several panels have to clear the canvas in between.
    for (auto* child : canvas_->transform()->children()) {
      auto* title = child->Find("Frame/Title");
      if (title && title->gameObject()->GetComponent<platform::Text>()->text() == T("Version_Update")) return true;
    }
    return false;
  }

  // The answer of every request from now on (the file's when cleared).
  void Answering(Answer fault) { server_.Fail(kPath, std::move(fault)); }
  // The server sends this many bytes and then holds the connection open without finishing the
  // answer.
  void Stalling(std::uint64_t after) { Answering({.fault = Fault::Stall, .after = after}); }
  // The Range headers of the GET requests to the package, in order. Size queries are HEAD requests
  // and are counted by Heads instead.
  std::vector<std::string> Ranges() const { return server_.Ranges(kPath); }

  test_support::ContentServer server_;
  platform::GameObject* root_ = nullptr;
  MainDownloadPackagePanelView* panel_ = nullptr;
  test_support::ScopedLogCapture log_;
};

TEST_F(DownloadPanelTest, DownloadsChecksAndInstallsAfterThreeSeconds) {
  // With size and digest in the offer, the finished file is checked before it is installed.
  Open({{"md5", PackageMd5(temp_.path())}, {"size", std::to_string(kPackage.size())}});
  EXPECT_EQ(Caption(), T("Download_Pause"));
  EXPECT_EQ(Label(root_, "Frame/Title")->text(), T("DownloadPanel_Title"));
  ASSERT_TRUE(RunUntil([&] { return panel_->isDownloadDone; }));
  EXPECT_EQ(ReadFile(SavePath()), kPackage);
  // A download from the start also sends a range, and the single entry shows that one request was
  // enough.
  EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=0-"});
  EXPECT_EQ(Progress(), T("DownloadPanel_Progress") + "100%");
  EXPECT_FLOAT_EQ(Fill(), 1);
  EXPECT_EQ(Caption(), T("Download_Install"));
  EXPECT_TRUE(log_.Contains("获取大小400000"));
  // The installer has to wait for the clock, which moves with the frames, so right after the
  // download nothing has been called.
  EXPECT_EQ(Installs(), 0u);
  EXPECT_FALSE(player_.quitRequested());
  // Four frames of one second each go past the three second wait.
  WaitForInstaller();
  EXPECT_EQ(Installs(SavePath()), 1u);
  // No installer takes over on the desktop: the run ends, naming the file.
  EXPECT_TRUE(player_.quitRequested());
  EXPECT_TRUE(log_.Contains("no system installer on the desktop; the run ends, the package is at " + SavePath()));
  // Once the package is there, the button calls the installer directly, with no second wait.
  Press();  // install again
  EXPECT_EQ(Installs(SavePath()), 2u);
}

TEST_F(DownloadPanelTest, APackageLargerThanTheInMemoryBodyLimitIsSized) {
  // The size query announces 400000 bytes against a limit of 1000. The limit is meant for bodies
  // held in memory, so neither the query nor the transfer into the file may fail on it.
  platform::HttpClient::Defaults().maxBodyBytes = 1000;  // far below the package
  Open();
  ASSERT_TRUE(RunUntil([&] { return panel_->isDownloadDone; }));
  EXPECT_EQ(ReadFile(SavePath()), kPackage);
}

TEST_F(DownloadPanelTest, PauseAtFortyPercentAndContinueFromTheSavedLength) {
  // 400000 * 2 / 5 = 160000 bytes, where the server stops sending.
  const std::uint64_t forty = kPackage.size() * 2 / 5;
  Stalling(forty);
  Open();
  ASSERT_TRUE(RunUntil([&] { return panel_->webRequest && panel_->webRequest->downloadedBytes() >= forty; }));
  // The condition above looks at the request and not at the label, so a frame is run before the
  // label is read.
  Frame();
  EXPECT_EQ(Progress(), T("DownloadPanel_Progress") + "40.0%");
  EXPECT_TRUE(Press());  // pause
  EXPECT_EQ(Caption(), T("Download_Continue"));
  EXPECT_FALSE(panel_->isDownloading);
  // Pausing has to leave exactly the received 160000 bytes in the file, since its length decides
  // where the next request starts.
  EXPECT_EQ(VardelEngine::PackageFile::Length(SavePath()), forty);

  // Has to come before the press, or the new request would get the stalling answer too.
  server_.ClearFaults();
  EXPECT_TRUE(Press());  // continue
  EXPECT_EQ(Caption(), T("Download_Pause"));
  // -1 means not sampled yet. The first fill seen once a request exists has to be at least 0.4, so
  // the bar does not fall back to zero on continuing.
  float firstFill = -1;
  ASSERT_TRUE(RunUntil([&] {
    if (firstFill < 0 && panel_->webRequest) firstFill = Fill();
    return panel_->isDownloadDone;
  }));
  EXPECT_GE(firstFill, 0.4f);
  EXPECT_EQ(Ranges(), (std::vector<std::string>{"bytes=0-", "bytes=" + std::to_string(forty) + "-"}));
  EXPECT_EQ(ReadFile(SavePath()), kPackage);
}

TEST_F(DownloadPanelTest, HalfwayShowsFiftyPercent) {
  // Holding the transfer at 200000 bytes keeps the label at 50.0% long enough for a frame to see
  // it.
  Stalling(kPackage.size() / 2);
  Open();
  ASSERT_TRUE(RunUntil([&] { return Progress() == T("DownloadPanel_Progress") + "50.0%"; }));
  EXPECT_FLOAT_EQ(Fill(), 0.5f);
}

TEST_F(DownloadPanelTest, AServerIgnoringTheRangeRewritesThePartialFile) {
  // The panel asks from 100000, but the server sends the whole file. It has to be written from the
  // beginning: appended to the partial file it would give 500000 bytes.
  WriteFile(SavePath(), kPackage.substr(0, 100000));
  Answering({.fault = Fault::IgnoreRange});
  Open();
  ASSERT_TRUE(RunUntil([&] { return panel_->isDownloadDone; }));
  EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=100000-"});
  EXPECT_EQ(ReadFile(SavePath()), kPackage);
}

TEST_F(DownloadPanelTest, AStallFailsOnTheClockKeepsThePartialFileAndResumes) {
  Stalling(150000);
  Open();
  // First gets the 150000 bytes in at the normal frame step; the one second steps afterwards then
  // count as time without progress.
  ASSERT_TRUE(RunUntil([&] { return panel_->webRequest && panel_->webRequest->downloadedBytes() >= 150000; }));
  ASSERT_TRUE(RunUntilIdle(1.0));  // the clock runs past the stall limit
  EXPECT_FALSE(panel_->isDownloadDone);
  EXPECT_EQ(Caption(), T("Download_Failed_Left"));
  EXPECT_TRUE(FailureDialogShown());
  // A stall keeps what has arrived, unlike a wrong MD5, which deletes the file.
  EXPECT_EQ(VardelEngine::PackageFile::Length(SavePath()), 150000u);
  // Lets the answer still being held end, and the next line makes later requests get the file.
  server_.ReleaseStalls();
  server_.ClearFaults();
  Press();
  ASSERT_TRUE(RunUntil([&] { return panel_->isDownloadDone; }));
  EXPECT_EQ(Ranges().back(), "bytes=150000-");
  EXPECT_EQ(ReadFile(SavePath()), kPackage);
}

TEST_F(DownloadPanelTest, AnEarlyCloseSaysSoAndTheRetryResumes) {
  Answering({.fault = Fault::Short, .after = 120000});  // closes early
  Open();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_FALSE(panel_->isDownloadDone);
  EXPECT_TRUE(FailureDialogShown());
  EXPECT_EQ(Progress(), T("Download_Packge_Failed"));
  // The early close may lose bytes that were sent but not yet saved, so the retry is compared with
  // the length actually on disk and not with 120000.
  const std::uint64_t kept = VardelEngine::PackageFile::Length(SavePath());
  EXPECT_LE(kept, 120000u);
  server_.ClearFaults();
  Press();
  ASSERT_TRUE(RunUntil([&] { return panel_->isDownloadDone; }));
  EXPECT_EQ(Ranges().back(), "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(ReadFile(SavePath()), kPackage);
}

TEST_F(DownloadPanelTest, AWrongMd5DeletesTheFileAndOffersRetryOrQuit) {
  // A digest of the usual length that is not the package's, so the transfer succeeds and the check
  // afterwards fails.
  Open({{"md5", std::string(32, '0')}, {"size", std::to_string(kPackage.size())}});
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_FALSE(panel_->isDownloadDone);
  // The file has to go: at its full length a retry would find it complete and request nothing.
  EXPECT_FALSE(std::ifstream(SavePath()).good());
  ASSERT_TRUE(FailureDialogShown());
  // Five seconds is more than the installer's wait, so an install started by mistake would show up
  // here.
  Frames(5, 1.0);
  EXPECT_EQ(Installs(), 0u);

  // Left: a new download (which fails the same way again).
  platform::DrawList list = Draw();
  ASSERT_EQ(list.buttons.size(), 3u);  // left, right and close of the dialog only
  EXPECT_EQ(list.buttons[0]->Caption()->text(), T("Download_Failed_Left"));
  // Press(1) is buttons[0], the left one.
  list.Press(1);
  Frame();
  // Waits for the second request as well as for idleness, since the panel may still look idle just
  // after the press.
  ASSERT_TRUE(RunUntil([&] { return Ranges().size() == 2 && !panel_->isDownloading && !panel_->isSizing(); }));
  ASSERT_TRUE(FailureDialogShown());
  // Right: quit.
  list = Draw();
  EXPECT_EQ(list.buttons[1]->Caption()->text(), T("Download_Failed_Right"));
  list.Press(2);
  EXPECT_TRUE(player_.quitRequested());
}

TEST_F(DownloadPanelTest, AFileLongerThanThePackageIsDeletedWithoutATransfer) {
  // 400005 bytes cannot be the start of a 400000 byte package, so there is nothing to resume.
  WriteFile(SavePath(), kPackage + "extra");
  Open();
  ASSERT_TRUE(RunUntil([&] { return FailureDialogShown(); }));
  EXPECT_TRUE(Ranges().empty());
  EXPECT_FALSE(std::ifstream(SavePath()).good());
  EXPECT_FALSE(panel_->isDownloading);
}

TEST_F(DownloadPanelTest, ACompleteFileIsInstalledWithoutATransfer) {
  // The length equals the announced size, so the panel goes straight to installing after its size
  // query.
  WriteFile(SavePath(), kPackage);
  Open();
  ASSERT_TRUE(RunUntil([&] { return panel_->isDownloadDone; }));
  EXPECT_TRUE(Ranges().empty());
  WaitForInstaller();
  EXPECT_EQ(Installs(), 1u);
}

TEST_F(DownloadPanelTest, ASizeQueryWithoutAUsableLengthFailsLikeAFailedQuery) {
  // A missing length, a length of zero and a 404 each leave the panel without a size, and it must
  // not start a transfer without one.
  for (const Answer& answer :
       {Answer{.fault = Fault::NoLength}, Answer{.fault = Fault::ZeroLength}, Answer{.status = 404}}) {
    Answering(answer);
    Open();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(log_.Contains("获取不到资源文件"));
    EXPECT_FALSE(panel_->isDownloadDone);
    // The next turn opens a new panel, so the old one and its request are removed at once.
    platform::DestroyImmediate(root_);
  }
  EXPECT_TRUE(Ranges().empty());
  // One size query per turn, and no retry without a press.
  EXPECT_EQ(server_.Heads(kPath), 3);
}

TEST_F(DownloadPanelTest, APressDuringAHangingSizeQueryPausesItAndTheNextContinues) {
  // The server accepts the size query but does not answer until Release, which keeps the panel in
  // its sizing phase.
  server_.Hold(kPath);
  Open();
  Frames(3);
  EXPECT_TRUE(panel_->isSizing());
  Press();
  // The press ends the query without waiting for the server.
  EXPECT_FALSE(panel_->isSizing());
  EXPECT_EQ(Caption(), T("Download_Continue"));
  server_.Release(kPath);
  Press();
  EXPECT_EQ(Caption(), T("Download_Pause"));
  ASSERT_TRUE(RunUntil([&] { return panel_->isDownloadDone; }));
  // If the abandoned query were still acted on when its answer arrives, a second transfer would
  // write into the same file.
  EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=0-"});  // one transfer into the file
}

TEST_F(DownloadPanelTest, TheRestartThresholdResumesWithANewRequest) {
  // The first request holds after 300000 bytes, past the threshold; the
  // panel aborts it wherever it first sees 250000 or more, and the rest is
  // below the threshold, so exactly one new request finishes the file.
  Stalling(300000);
  Open();
  // Lowers the threshold below the package size, and is set after Open but before a frame has run.
  panel_->loadedBytes = 250000;
  ASSERT_TRUE(RunUntil([&] { return panel_->isDownloadDone; }));
  const auto ranges = Ranges();
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges.front(), "bytes=0-");
  // rfind with position 0 tests whether the text starts with "bytes=".
  ASSERT_EQ(ranges[1].rfind("bytes=", 0), 0u);
  // Skips the six characters of "bytes="; stoull stops at the dash, so "bytes=262144-" gives
  // 262144.
  const std::uint64_t resumedAt = std::stoull(ranges[1].substr(6));
  // The lower bound is the threshold and the upper one the point where the server stopped sending;
  // where between them the abort falls depends on timing.
  EXPECT_GE(resumedAt, 250000u);
  EXPECT_LE(resumedAt, 300000u);
  EXPECT_EQ(ReadFile(SavePath()), kPackage);
}

TEST_F(DownloadPanelTest, NoUrlOrABadVersionDownloadsNothing) {
  struct Case {
    // Open fills in whichever key is absent, so each case has exactly one bad value. The version
    // becomes part of the file name, which is why path characters and letters are refused.
    std::map<std::string, std::string> offer;
  } cases[] = {{{{"url", ""}}}, {{{"version", "../../evil"}}}, {{{"version", "10a"}}}};
  for (const Case& c : cases) {
    Open(c.offer);
    EXPECT_EQ(Progress(), T("Config_Error"));
    EXPECT_FLOAT_EQ(Fill(), 0);
    EXPECT_TRUE(FailureDialogShown());
    EXPECT_EQ(Caption(), T("Download_Failed_Left"));
    // Frames before and after the press give both the first attempt and the retry the chance to
    // send something, and the count of size queries at the end has to be 0.
    Frames(3);
    Press();
    Frames(3);
    platform::DestroyImmediate(root_);
  }
  EXPECT_EQ(server_.Heads(kPath), 0);
  EXPECT_TRUE(log_.Contains("packagePath===="));
}

TEST_F(DownloadPanelTest, VersionsDownloadToTheirOwnFiles) {
  // A leftover of another version. It must neither be resumed into version 103 nor be deleted.
  WriteFile(temp_.path() + "/mirv-101.apk", kPackage.substr(0, 1000));
  Open({{"version", "103"}});
  ASSERT_TRUE(RunUntil([&] { return panel_->isDownloadDone; }));
  EXPECT_EQ(Ranges(), std::vector<std::string>{"bytes=0-"});
  EXPECT_EQ(ReadFile(temp_.path() + "/mirv-103.apk"), kPackage);
  EXPECT_EQ(ReadFile(temp_.path() + "/mirv-101.apk").size(), 1000u);
}

// Answers HEAD with the package's length and GET with 500 while `failing`,
// else with the asked range, on a path of its own.
void ServeFailingGets(test_support::ContentServer& server, const std::string& path, std::shared_ptr<bool> failing) {
  // The handler keeps its own share of the flag, so it stays valid after this function returns,
  // and the test switches the answers by changing the value.
  server.Handle(path, [failing](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "HEAD") {
      // HEAD succeeds even while failing, so the panel gets past its size query and the failure
      // hits the transfer.
      res.set_content(kPackage, "application/octet-stream");
      return;
    }
    if (*failing) {
      res.status = 500;
      return;
    }
    std::size_t from = 0;
    const std::string range = req.get_header_value("Range");
    if (range.rfind("bytes=", 0) == 0) from = std::stoull(range.substr(6));
    // A start of 0 gets the whole package with 200. Any later start gets 206 and a Content-Range:
    // from 120000 it reads "bytes 120000-399999/400000".
    res.status = from ? 206 : 200;
    if (from) {
      res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(kPackage.size() - 1) +
                                          "/" + std::to_string(kPackage.size()));
    }
    res.set_content(kPackage.substr(from), "application/octet-stream");
  });
}

TEST_F(DownloadPanelTest, EveryFailureEndsInADialogWithRetryAndQuitAndTheRetryResumes) {
  const std::string failingGets = "/failing-gets.apk";
  auto failing = std::make_shared<bool>(true);
  ServeFailingGets(server_, failingGets, failing);
  const std::string md5 = PackageMd5(temp_.path());
  // One kind of failure. arm sets it up before the panel opens, and disarm removes it before the
  // retry. path is where the transfers are counted.
  struct Case {
    const char* name;
    std::function<void()> arm, disarm;
    std::map<std::string, std::string> offer;
    std::string path = kPath;
    // False where the cause lies in the offer itself, so the retry has to end in the dialog again.
    bool retryCompletes = true;
    double limit = 2;  // seconds of clock until the dialog
    double step = 1.0 / 30;
  };
  const std::string size = std::to_string(kPackage.size());
  std::vector<Case> cases;
  // With a limit of 0 the dialog has to be there before the clock has moved at all.
  cases.push_back({"no address", [] {}, [] {}, {{"url", ""}}, kPath, false, 0});
  // The count of 1 uses the fault up on the size query, so nothing has to be disarmed for the
  // retry.
  cases.push_back({"HEAD 500", [&] { server_.Fail(kPath, {.status = 500}, 1); }, [] {}, {}});
  cases.push_back({"HEAD without length", [&] { server_.Fail(kPath, {.fault = Fault::NoLength}, 1); }, [] {}, {}});
  cases.push_back(
      {"HEAD hangs", [&] { server_.Hold(kPath); }, [&] { server_.Release(kPath); }, {}, kPath, true, 40, 1.0});
  cases.push_back({"drop mid-way",
                   [&] { Answering({.fault = Fault::Short, .after = 120000}); },
                   [&] { server_.ClearFaults(); },
                   {}});
  // Needs a path of its own, because here the size query has to succeed while the transfers fail.
  cases.push_back({"500 mid-way", [] {}, [&] { *failing = false; }, {{"url", server_.Url(failingGets)}}, failingGets});
  cases.push_back({"stall",
                   [&] { Stalling(150000); },
                   [&] {
                     server_.ReleaseStalls();
                     server_.ClearFaults();
                   },
                   {},
                   kPath,
                   true,
                   40,
                   1.0});
  cases.push_back({"wrong MD5", [] {}, [] {}, {{"md5", std::string(32, '0')}, {"size", size}}, kPath, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A package finished by the previous case would be found complete, and this case would send no
    // transfer.
    std::filesystem::remove(SavePath());
    c.arm();
    const double start = clock_.Now();
    Open(c.offer);
    ASSERT_TRUE(RunUntil([&] { return FailureDialogShown(); }, c.step));
    EXPECT_LE(clock_.Now() - start, c.limit);
    EXPECT_FALSE(panel_->isDownloading);
    EXPECT_FALSE(Progress().empty());
    EXPECT_EQ(Caption(), T("Download_Failed_Left"));  // the panel's own button retries too
    platform::DrawList list = Draw();
    ASSERT_EQ(list.buttons.size(), 3u);
    EXPECT_EQ(list.buttons[0]->Caption()->text(), T("Download_Failed_Left"));
    EXPECT_EQ(list.buttons[1]->Caption()->text(), T("Download_Failed_Right"));
    // Both values are taken before the retry: kept is where it has to resume, and asked is how
    // many transfers this path has seen so far, over all cases.
    const std::uint64_t kept = VardelEngine::PackageFile::Length(SavePath());
    const std::size_t asked = server_.Ranges(c.path).size();
    // Disarmed before the press, so the first request of the retry already gets a normal answer.
    c.disarm();
    list.Press(1);  // retry
    if (c.retryCompletes) {
      EXPECT_NE(Progress(), T("Download_Packge_Failed"));
      ASSERT_TRUE(RunUntil([&] { return panel_->isDownloadDone; }));
      EXPECT_EQ(ReadFile(SavePath()), kPackage);
      ASSERT_GT(server_.Ranges(c.path).size(), asked);
      // asked is the index of the first transfer after the press: with two recorded before, it is
      // entry 2. If nothing was saved, the range is "bytes=0-".
      EXPECT_EQ(server_.Ranges(c.path)[asked], "bytes=" + std::to_string(kept) + "-");
    } else {
      // A shown dialog and an idle panel is also the state before the press, so a frame passes
      // first to let the retry begin.
      Frame();
      ASSERT_TRUE(RunUntil([&] { return FailureDialogShown() && !panel_->isSizing() && !panel_->isDownloading; }));
    }
    EXPECT_FALSE(player_.quitRequested());
    const auto opened = canvas_->transform()->children();  // the panel and its dialogs
    // The dialogs are removed with the panel, or the next case would take one of them for its own
    // failure.
    for (auto* child : opened) platform::DestroyImmediate(child->gameObject());
  }
  // Quit, from the last failure's dialog.
  Open({{"url", ""}});
  // The second button is the right one, quit.
  Draw().Press(2);
  EXPECT_TRUE(player_.quitRequested());
}

TEST_F(DownloadPanelTest, DestroyingThePanelAbortsItsRequest) {
  // The server holds the transfer open after 50000 bytes, so the panel is destroyed in the middle
  // of it.
  Stalling(50000);
  Open();
  ASSERT_TRUE(RunUntil([&] { return panel_->webRequest && panel_->webRequest->downloadedBytes() >= 50000; }));
  // Taken before the destroy, as panel_ must not be used once its object is gone.
  auto request = panel_->webRequest;
  platform::Destroy(root_);
  // The object goes away in the course of the next frame, and its request has to end with it.
  Frame();
  EXPECT_TRUE(request->isDone());
  ASSERT_TRUE(request->error());
  // Ending with an error is not enough: the client must not list the request as running any more.
  EXPECT_EQ(platform::HttpClient::Current()->runningCount(), 0u);
}

}  // namespace
}  // namespace ui_test
