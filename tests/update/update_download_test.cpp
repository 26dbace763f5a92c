// The content update against the development server's two content servers:
// comparison, downloads with their checks and retries, and the finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

#include "loader/config.h"
#include "loader/launcher_data.h"
#include "platform/files/atomic_file.h"
#include "platform/files/atomic_file_fault.h"
#include "platform/http/http_client.h"
#include "support/log_capture.h"
#include "ui/main_comm_tip_data.h"
#include "update/free_space_probe.h"
#include "update/support/flow_fixture.h"
#include "util/file_helper.h"

namespace update_test {
namespace {

using VardelEngine::FileHelper;

// Each test publishes files and an update list with Publish, sets faults or holds on the two
// content servers, then uses Handshake to run the update until a condition holds, usually one
// finish or a dialog. Results are read from three places that must agree: the file in the cache
// folder, its record in LocalUnpackAssetsDataDic, and the hit counts of both servers. Arrange
// faults before Handshake, because the requests go out while it runs.
class UpdateDownloadTest : public FlowFixture {
 public:
  // 16 bytes long; the byte totals and list sizes in the tests below count on that length. It is
  // public because the FingerprintTest case list uses it from outside the class.
  static constexpr const char* kA = "new content of a";

 protected:
  // Both hooks live outside the fixture object, so one left set would act on the next test and
  // call a lambda whose captured locals are gone.
  ~UpdateDownloadTest() override {
    VardelEngine::SetFreeSpaceProbe(nullptr);
    platform::SetAtomicFileFault(nullptr);
  }

  // 12 bytes long, which the list entry and the cached record in Publish both repeat as a literal;
  // change the three together.
  static constexpr const char* kC = "content of c";

  // The server's list: a (needed, new), b (not needed at start), c (already
  // cached, its file on disk unless `cFileGone`).
  void Publish(const std::string& aSize, const std::string& aMd5, bool cFileGone = false) {
    Content("ab/a.bin", kA);
    Content("ab/b.bin", "b");
    Content("ab/c.bin", kC);
    // In each entry f is 1 for a file needed at start and 0 otherwise. b can carry the fingerprint
    // "bb" because it is not downloaded at all. aSize goes into the JSON without quotes, so it
    // must be the text of a number, though it may be a wrong one.
    Content("unpackServer.json", R"([{"n":"a","m":")" + aMd5 + R"(","p":"ab/a.bin","a":"","f":1,"s":)" + aSize +
                                     R"(},{"n":"b","m":"bb","p":"ab/b.bin","a":"","f":0,"s":1},)"
                                     R"({"n":"c","m":")" +
                                     FileHelper::GetMD5HashHex(kC) + R"(","p":"ab/c.bin","a":"","f":1,"s":12}])");
    // The record goes straight into the running player's dictionary with the same fingerprint as
    // the list entry. c therefore does not differ from the list, and only the presence of its file
    // decides whether it is fetched.
    VardelEngine::UnpackAssetsData cached{"c", FileHelper::GetMD5HashHex(kC), "ab/c.bin", "", 1, 12};
    assets().LocalUnpackAssetsDataDic.Set(cached);
    if (!cFileGone) Write(CacheFile("ab/c.bin"), kC);
    server_->SetInitReply(R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
                          R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":"2"}}})");
  }
  // The plain case: a's true size, 16, and its true MD5, so the first complete answer is accepted.
  void Publish() { Publish(std::to_string(std::string(kA).size()), FileHelper::GetMD5HashHex(kA)); }
  std::string CacheFile(const std::string& p) const { return data_ + "cache/" + p; }
};

// The base case of the whole flow: attempt 0 fails on the first server, attempt 1 succeeds on the
// second, and the finish stores the version and the cache manifest.
TEST_F(UpdateDownloadTest, AFailingFirstServerIsRetriedOnTheSecondAndTheUpdateFinishes) {
  Publish();
  // Given without a count, the fault answers each request for this path; the tests that pass a
  // number let the server recover after that many.
  server_->content().Fail("/ab/a.bin", {.body = {}, .status = 500});  // only the second server answers
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  EXPECT_EQ(log.Count("failed to download a  path:ab/a.bin  直接重新下载!"), 1u);
  EXPECT_EQ(Read(CacheFile("ab/a.bin")), kA);
  EXPECT_FALSE(Exists(CacheFile("ab/b.bin")));
  EXPECT_EQ(server_->content().Hits("/ab/c.bin") + server_->content2().Hits("/ab/c.bin"), 0);  // cached
  ASSERT_TRUE(assets().LocalUnpackAssetsDataDic.Find("ab/a.bin"));
  EXPECT_EQ(config::assetsVersion, "2");
  EXPECT_EQ(Read(data_ + "version.txt"), "2");
  EXPECT_NE(Read(data_ + "unpackCache.json").find("ab/a.bin"), std::string::npos);
  // Only a counts: b has f 0 and c is already cached, so the total is a's 16 bytes. The failed
  // first attempt adds nothing to the current size, which ends equal to the total.
  EXPECT_EQ(http().TotalUpdateSize, 16);
  EXPECT_EQ(http().CurrentUpdateSize, 16);
  EXPECT_TRUE(Dialogs().empty());
}

// A record alone does not make a file count as cached. With c's file missing the update fetches
// both, and the total grows from 16 to 28 bytes.
TEST_F(UpdateDownloadTest, ACachedRecordWhoseFileIsGoneIsFetchedAgain) {
  Publish(std::to_string(std::string(kA).size()), FileHelper::GetMD5HashHex(kA), true);
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  EXPECT_EQ(Read(CacheFile("ab/a.bin")), kA);
  EXPECT_EQ(Read(CacheFile("ab/c.bin")), kC);
  EXPECT_EQ(http().TotalUpdateSize, 16 + 12);
}

// Relies on DownloadConcurrency being 1, the value ConcurrentUpdateTest's destructor puts back
// after its own tests.
TEST_F(UpdateDownloadTest, OneFileIsInFlightAtATime) {
  Publish();
  Content("ab/d.bin", "d");
  // Replaces the list that Publish wrote, with two needed files, so that a second one is waiting
  // while the first is held.
  Content("unpackServer.json", R"([{"n":"a","m":")" + FileHelper::GetMD5HashHex(kA) +
                                   R"(","p":"ab/a.bin","a":"","f":1,"s":16},{"n":"d","m":")" +
                                   FileHelper::GetMD5HashHex("d") + R"(","p":"ab/d.bin","a":"","f":1,"s":1}])");
  server_->content().Hold("/ab/a.bin");
  http().Get_Http_InitInfo();
  ASSERT_TRUE(RunUntil([this] { return server_->content().Hits("/ab/a.bin") == 1; }));
  // Twenty frames with a's answer held back give the flow time to ask for d. Checking straight
  // away would pass even if d's request were only a frame late.
  Frames(20);
  EXPECT_EQ(server_->content().Hits("/ab/d.bin") + server_->content2().Hits("/ab/d.bin"), 0);
  server_->content().Release("/ab/a.bin");
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  EXPECT_EQ(server_->content().Hits("/ab/d.bin"), 1);
  EXPECT_EQ(Read(CacheFile("ab/d.bin")), "d");
}

// A file whose write or sync behind the flow fails is not recorded, and the
// failure is no download attempt: the player is asked at once, the dialog's
// retry writes the bytes again and its other button quits.
class FailingDiskTest : public UpdateDownloadTest {
 protected:
  // Makes the next `times` batch syncs fail with EIO and lets later ones through. With 1, the
  // first sync reads 1 and fails, the second reads 0 and passes. The step is compared first, so
  // the other steps of a write do not use up the count.
  void FailSyncs(int times) {
    failing_ = times;
    platform::SetAtomicFileFault([this](platform::AtomicFileStep step) {
      return step == platform::AtomicFileStep::BatchSync && failing_.fetch_sub(1) > 0 ? EIO : 0;
    });
  }
  // The storage dialog of a folder that cannot be written.
  std::string WriteFailText() const { return "无法写入文件夹" + data_ + "cache/，请检查存储后重试"; }
  // Atomic because the writes and syncs run behind the flow, while the test sets the count from
  // its own thread.
  std::atomic<int> failing_{0};
};

TEST_F(FailingDiskTest, AFailedSyncAsksAtOnceAndTheRetryWritesTheBytesAgain) {
  Publish();
  FailSyncs(1);
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Title(Dialogs().back()), "提示");
  EXPECT_EQ(Message(Dialogs().back()), WriteFailText());
  // The log line ends with the system's text for EIO, the error that the hook returned.
  EXPECT_EQ(log.Count("WriteBytes--->>cannot sync " + CacheFile("ab/a.bin") + ": Input/output error"), 1u);
  EXPECT_EQ(log.Count("直接重新下载!"), 0u);
  EXPECT_FALSE(assets().LocalUnpackAssetsDataDic.Find("ab/a.bin"));
  Dialogs().back()->LClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  // One hit over both servers, even after the retry: the bytes were still in memory, so the
  // dialog's button repeats the write and not the download. A streamed file behaves differently,
  // see AStreamedFileWhoseSyncFailedIsFetchedAgainOnRetry.
  EXPECT_EQ(server_->content().Hits("/ab/a.bin") + server_->content2().Hits("/ab/a.bin"), 1);
  EXPECT_EQ(Read(CacheFile("ab/a.bin")), kA);
  EXPECT_TRUE(assets().LocalUnpackAssetsDataDic.Find("ab/a.bin"));
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(FailingDiskTest, ADiskThatKeepsFailingAsksAgainAfterEachRetryWithoutARecord) {
  Publish();
  // Far more failures than three retries can use up, so the disk stays bad for the whole test.
  FailSyncs(1000);
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Message(Dialogs().back()), WriteFailText());
    EXPECT_FALSE(assets().LocalUnpackAssetsDataDic.Find("ab/a.bin"));
    // The reference turns false once its dialog is destroyed. Without it the wait below could be
    // met by the dialog just clicked, and the round would not prove that a new one came.
    const platform::Ref<VardelEngine::MainCommTipData> asked(Dialogs().back());
    asked->LClick();
    ASSERT_TRUE(RunUntil([this, &asked] { return !asked && !Dialogs().empty(); }));
  }
  // Still the single download from before the first dialog; none of the three retries went back to
  // the server.
  EXPECT_EQ(server_->content().Hits("/ab/a.bin"), 1);
  EXPECT_EQ(finishes_, 0);
  // The other button leaves the game.
  EXPECT_FALSE(player_->quitRequested());
  Dialogs().back()->RClick();
  EXPECT_TRUE(player_->quitRequested());
}

// Twelve files whose every sync fails until the player is asked; the disk
// is then well again, and the dialog's retry must bring every file in.
TEST_F(FailingDiskTest, EverySyncFailingUntilTheDialogThenRetryRecordsEveryFile) {
  std::string list = "[";
  std::map<std::string, std::string> files;
  for (int i = 0; i < 12; ++i) {
    const std::string p = "ab/f" + std::to_string(i) + ".bin";
    const std::string bytes = "bytes of file " + std::to_string(i);
    Content(p, bytes);
    files[p] = bytes;
    list += std::string(i ? "," : "") + R"({"n":"f)" + std::to_string(i) + R"(","m":")" +
            FileHelper::GetMD5HashHex(bytes) + R"(","p":")" + p + R"(","a":"","f":1,"s":)" +
            std::to_string(bytes.size()) + "}";
  }
  Content("unpackServer.json", list + "]");
  server_->SetInitReply(R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
                        R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":"2"}}})");
  // A flag and not a count, because how many syncs twelve files are grouped into is not fixed
  // here. Each of them fails until the flag is set.
  std::atomic<bool> healed{false};
  platform::SetAtomicFileFault([&healed](platform::AtomicFileStep step) {
    return step == platform::AtomicFileStep::BatchSync && !healed ? EIO : 0;
  });
  // Every frame: no file lost, and never two dialogs.
  bool countsAddUp = true;
  std::size_t mostDialogs = 0;
  // Called from inside the wait conditions so that it sees the states in between. countsAddUp
  // stays false once it has been false, and mostDialogs keeps the highest number seen, so a brief
  // slip still fails the checks at the end.
  const auto watch = [&] {
    countsAddUp = countsAddUp && http().chain().CountsAddUp();
    mostDialogs = std::max(mostDialogs, Dialogs().size());
  };
  ASSERT_TRUE(Handshake([&] {
    watch();
    return !Dialogs().empty();
  }));
  Frames(30);  // whatever was on its way comes back meanwhile
  watch();
  EXPECT_EQ(Message(Dialogs().back()), WriteFailText());
  // Nothing is recorded that is not on disk.
  for (const auto& [p, bytes] : files) {
    // How many files are recorded at this point is left open. The rule is one-way: a record
    // requires the right bytes on disk.
    if (assets().LocalUnpackAssetsDataDic.Find(p)) {
      EXPECT_EQ(Read(CacheFile(p)), bytes) << p;
    }
  }
  // Must come before the click, or the retry could meet the failing sync again and bring up
  // another dialog.
  healed = true;
  const platform::Ref<VardelEngine::MainCommTipData> asked(Dialogs().back());
  asked->LClick();
  ASSERT_TRUE(RunUntil([&] {
    watch();
    // A second dialog also ends the wait, so a failed retry shows at the next assertion and not
    // only after the full timeout.
    return finishes_ == 1 || (!asked && !Dialogs().empty());
  }));
  ASSERT_EQ(finishes_, 1);
  EXPECT_TRUE(countsAddUp);
  EXPECT_EQ(mostDialogs, 1u);
  EXPECT_TRUE(Dialogs().empty());
  // Each of the twelve files counts once, although its write may have been tried twice.
  EXPECT_EQ(http().curerntUpdateAssetsCount, 12);
  for (const auto& [p, bytes] : files) {
    EXPECT_TRUE(assets().LocalUnpackAssetsDataDic.Find(p)) << p;
    EXPECT_EQ(Read(CacheFile(p)), bytes) << p;
    // One hit for each file shows that the retry worked from bytes already downloaded.
    EXPECT_EQ(server_->content().Hits("/" + p) + server_->content2().Hits("/" + p), 1) << p;
  }
}

TEST_F(UpdateDownloadTest, WithTheConfirmSwitchNothingDownloadsBeforeThePlayerConfirms) {
  Publish();
  // Replaces the reply set by Publish: content updates stay on, and the two audit switches
  // together make the flow ask first.
  server_->SetInitReply(R"({"param_list":{"update_url":"${CONTENT_URL}","switch_list":{"update_assets":true,)"
                        R"("audit_version":true,"audit_version_confirm":true}},)"
                        R"("version_info":{"assets_info":{"version":"2"}}})");
  // Gives the dialog a title text of its own, so the check below can tell this dialog from others.
  VardelEngine::LauncherData::Current()->texts["File_To_Update"] = "资源更新";
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  EXPECT_EQ(Title(Dialogs().back()), "资源更新");
  // The dialog stays open for twenty frames, in which a download started too early would reach the
  // server and be counted.
  Frames(20);
  EXPECT_EQ(server_->content().Hits("/ab/a.bin"), 0);
  Dialogs().back()->MClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  EXPECT_EQ(server_->content().Hits("/ab/a.bin"), 1);
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Fingerprint forms of the list: an MD5 in either case is checked against
// the bytes, any other text is the content build's own and kept as it comes;
// a size that is wrong is only a warning.
struct Fingerprint {
  const char* name;
  // Goes into the list, the addresses and the record exactly as written here, including its case.
  std::string m;
  // The list's size as text, placed in the JSON without quotes; a's real size is 16.
  const char* size;
  // True when the update must finish with the file recorded, false when the five attempts must end
  // in the download dialog.
  bool stored;
  const char* warning;  // a line the download logs, or null
};

class FingerprintTest : public UpdateDownloadTest, public ::testing::WithParamInterface<Fingerprint> {};

// Both outcomes share one body: a stored case returns early, and the rest checks the dialog and
// one full round of retries.
TEST_P(FingerprintTest, AFileIsStoredOrRetriedByItsFingerprintAlone) {
  const Fingerprint& c = GetParam();
  Publish(c.size, c.m);
  VardelEngine::GameHttpManager::SetDemoBuild(true);  // the address lines are debug lines
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1 || !Dialogs().empty(); }));
  // The fingerprint goes into every address as it stands.
  EXPECT_TRUE(log.Contains("ab/a.bin?" + c.m));
  if (c.warning) {
    // A stored file passes on its first attempt and logs its warning once; a refused one logs it
    // on each of the five attempts.
    EXPECT_EQ(log.Count(c.warning), c.stored ? 1u : 5u);
  }
  if (c.stored) {
    ASSERT_EQ(finishes_, 1);
    EXPECT_EQ(Read(CacheFile("ab/a.bin")), kA);
    const VardelEngine::ManifestEntry* record = assets().LocalUnpackAssetsDataDic.Find("ab/a.bin");
    ASSERT_TRUE(record);
    // The record keeps the list's own spelling. An uppercase MD5 stays uppercase, so a later
    // comparison with the same list finds equal text.
    EXPECT_EQ(record->m, c.m);
    EXPECT_NE(Read(data_ + "unpackCache.json").find(R"("m":")" + c.m + R"(")"), std::string::npos);
    EXPECT_EQ(log.Count("直接重新下载!"), 0u);
    return;
  }
  ASSERT_FALSE(Dialogs().empty());
  const platform::Ref<VardelEngine::MainCommTipData> dialog(Dialogs().back());
  EXPECT_EQ(Title(dialog.get()), "下载失败");
  EXPECT_EQ(Message(dialog.get()), "ab/a.bin 下载失败");
  // Five attempts give four of these lines, since the fifth failure opens the dialog instead of
  // starting another download.
  EXPECT_EQ(log.Count("直接重新下载!"), 4u);
  EXPECT_FALSE(Exists(CacheFile("ab/a.bin")));
  EXPECT_FALSE(assets().LocalUnpackAssetsDataDic.Find("ab/a.bin"));
  EXPECT_EQ(finishes_, 0);
  // The dialog's retry runs the five attempts again, from the first server.
  const int firstServer = server_->content().Hits("/ab/a.bin");
  // This round fails like the first: the line count goes from 4 to 8, and the first server gets
  // attempts 0, 2 and 4 again, three more hits.
  dialog->MClick();
  ASSERT_TRUE(RunUntil([this, &dialog] { return !dialog && !Dialogs().empty(); }));
  EXPECT_EQ(log.Count("直接重新下载!"), 8u);
  EXPECT_EQ(server_->content().Hits("/ab/a.bin"), firstServer + 3);
  EXPECT_EQ(finishes_, 0);
}

// Thirty-two letters z have the length of an MD5 but are not hexadecimal, so they count as opaque
// text and the bytes are not checked. The two wrong sizes, 3 and 99, are both stored with a
// warning. GoogleTest builds test names from the case names, which must therefore be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FingerprintTest,
    ::testing::Values(
        Fingerprint{"LowercaseMd5", FileHelper::GetMD5HashHex(UpdateDownloadTest::kA), "16", true, nullptr},
        Fingerprint{"UppercaseMd5", Upper(FileHelper::GetMD5HashHex(UpdateDownloadTest::kA)), "16", true, nullptr},
        Fingerprint{"OpaqueText", "build-2026.12/a", "16", true, nullptr},
        Fingerprint{"ThirtyTwoCharactersNotHex", std::string(32, 'z'), "16", true, nullptr},
        Fingerprint{"WrongMd5", FileHelper::GetMD5HashHex("other"), "16", false,
                    "NetAssetsLoadDown--->>ab/a.bin does not match its fingerprint"},
        Fingerprint{"SizeTooSmall", FileHelper::GetMD5HashHex(UpdateDownloadTest::kA), "3", true,
                    "NetAssetsLoadDown--->>ab/a.bin has 16 bytes, the list says 3"},
        Fingerprint{"SizeTooLarge", FileHelper::GetMD5HashHex(UpdateDownloadTest::kA), "99", true,
                    "NetAssetsLoadDown--->>ab/a.bin has 16 bytes, the list says 99"}),
    [](const ::testing::TestParamInfo<Fingerprint>& info) { return std::string(info.param.name); });

TEST_F(UpdateDownloadTest, AfterFiveFailedAttemptsTheDialogsRetryStartsAgain) {
  Publish();
  // Attempts 0, 2 and 4 go to the first server, 1 and 3 to the second.
  server_->content().Fail("/ab/a.bin", {.body = {}, .status = 500}, 3);
  // With three failures here and two there, the faults run out exactly at the fifth attempt, so
  // the first request after the dialog succeeds.
  server_->content2().Fail("/ab/a.bin", {.body = {}, .status = 503}, 2);
  // A channel text whose placeholder does not fit is shown as it stands.
  VardelEngine::LauncherData::Current()->texts["Download_Res_Fail"] = "{1} 下载失败";
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  EXPECT_EQ(Title(Dialogs().back()), "下载失败");
  EXPECT_EQ(Message(Dialogs().back()), "{1} 下载失败");
  EXPECT_FALSE(Exists(CacheFile("ab/a.bin")));
  Dialogs().back()->MClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  EXPECT_EQ(Read(CacheFile("ab/a.bin")), kA);
}

TEST_F(UpdateDownloadTest, AFailedUpdateListIsAskedForAgainFromItsDialog) {
  Publish();
  // One failure is enough for the dialog: unlike a content file, the list is not retried on its
  // own first. The count of 1 lets the request made by the button succeed.
  server_->content().Fail("/unpackServer.json", {.body = {}, .status = 500}, 1);
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  EXPECT_EQ(Message(Dialogs().back()), "资源更新失败");
  Dialogs().back()->MClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  EXPECT_EQ(Read(CacheFile("ab/a.bin")), kA);
}

// Files above the streaming setting go to a temporary file as they arrive.
// The in-memory body limit sits below their size here, so only a streamed
// download can succeed.
class StreamedDownloadTest : public UpdateDownloadTest {
 protected:
  // Big() has 100,000 bytes, above both the 1,024 byte streaming setting and the 65,536 byte body
  // limit. Keep that order when changing any of the three.
  StreamedDownloadTest() {
    VardelEngine::GameHttpManager::StreamDownloadAbove = 1024;
    platform::HttpClient::Defaults().maxBodyBytes = 64 << 10;
  }
  ~StreamedDownloadTest() override { platform::SetAtomicFileFault(nullptr); }

 public:
  static std::string Big() {
    std::string bytes(100000, '\0');
    // The result is cut to its low byte. i * 31 alone would repeat every 256 bytes; the slow i /
    // 977 term shifts the pattern, so bytes 0 and 256 are both 0 but byte 1024 is 1. Data written
    // at a wrong offset then tends to change the MD5.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 977);
    return bytes;
  }

 protected:
  // Size and MD5 are separate from the real content, so a case can publish a list that is wrong in
  // just one of them.
  void PublishBig(std::int64_t size, const std::string& md5) {
    Content("ab/big.bin", Big());
    Content("unpackServer.json",
            R"([{"n":"big","m":")" + md5 + R"(","p":"ab/big.bin","a":"","f":1,"s":)" + std::to_string(size) + "}]");
    server_->SetInitReply(R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
                          R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":"2"}}})");
  }
  void PublishBig() { PublishBig(static_cast<std::int64_t>(Big().size()), FileHelper::GetMD5HashHex(Big())); }
  // Temporary files below the cache folder.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    std::error_code ec;
    // With the error code, a cache folder that does not exist gives an empty result and not an
    // exception.
    for (std::filesystem::recursive_directory_iterator it(data_ + "cache", ec), end; !ec && it != end; ++it) {
      // Matches only the names of atomic writes. A partial download kept for resuming has another
      // kind of name and is not found here.
      if (platform::IsAtomicTempName(it->path().filename().string())) found.push_back(it->path().string());
    }
    return found;
  }
};

TEST_F(StreamedDownloadTest, ALargeFileStreamsToDiskIsCheckedAndRecorded) {
  PublishBig();
  // A first answer cut short is never continued: the retry starts a new file.
  server_->content().Fail(
      "/ab/big.bin", {.body = Big().substr(0, 30000), .fault = dev_server::Fault::Short, .declared = Big().size()}, 1);
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  EXPECT_EQ(Read(CacheFile("ab/big.bin")), Big());
  ASSERT_TRUE(assets().LocalUnpackAssetsDataDic.Find("ab/big.bin"));
  EXPECT_NE(Read(data_ + "unpackCache.json").find("ab/big.bin"), std::string::npos);
  // The first server's cut answer used attempt 0, so the whole file came with the single request
  // to the second.
  EXPECT_EQ(server_->content2().Hits("/ab/big.bin"), 1);
  EXPECT_TRUE(Temporaries().empty());
}

// A streamed file's fingerprint decides as an in-memory one's does; the
// file may grow to the larger of the list's size and the declared length,
// and without a declared length (chunked) to the list's size.
struct StreamCase {
  const char* name;
  // The size in the list; the real file has 100,000 bytes.
  std::int64_t size;
  bool upperMd5;
  bool chunked;
};

class StreamStoredTest : public StreamedDownloadTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamStoredTest, AFileWhoseFingerprintHoldsIsStored) {
  const StreamCase& c = GetParam();
  const std::string md5 = FileHelper::GetMD5HashHex(Big());
  PublishBig(c.size, c.upperMd5 ? Upper(md5) : md5);
  if (c.chunked) {
    // Serves the real file without a declared length, which leaves the list's size as the only
    // limit on how far the file may grow.
    const dev_server::Answer chunked{.fault = dev_server::Fault::IgnoreRange, .file = tree_ + "ab/big.bin"};
    server_->content().Fail("/ab/big.bin", chunked);
  }
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1 || !Dialogs().empty(); }));
  ASSERT_EQ(finishes_, 1);
  EXPECT_EQ(Read(CacheFile("ab/big.bin")), Big());
  EXPECT_TRUE(assets().LocalUnpackAssetsDataDic.Find("ab/big.bin"));
  EXPECT_TRUE(Temporaries().empty());
}

// With the list at 99,999 the declared 100,000 is the larger limit, so the file still fits.
// Without a declared length the list must allow at least 100,000, and the chunked cases use
// exactly that and one more. The chunked case at 99,999 is in StreamFailureTest, because it must
// fail.
INSTANTIATE_TEST_SUITE_P(Cases, StreamStoredTest,
                         ::testing::Values(StreamCase{"ListSaysLonger", 100001, false, false},
                                           StreamCase{"ListSaysShorter", 99999, false, false},
                                           StreamCase{"UppercaseMd5", 100000, true, false},
                                           StreamCase{"ChunkedAtTheListSize", 100000, false, true},
                                           StreamCase{"ChunkedListSaysLonger", 100001, false, true}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

struct StreamFailure {
  const char* name;
  std::int64_t size;
  // False publishes the MD5 of another text, so a complete transfer is refused by its check.
  bool rightMd5;
  std::optional<dev_server::Answer> answer;  // on both servers
  bool chunked = false;                      // on both servers, without a length
};

class StreamFailureTest : public StreamedDownloadTest, public ::testing::WithParamInterface<StreamFailure> {};

TEST_P(StreamFailureTest, AFailedTransferOrCheckLeavesNoFileAndNoRecord) {
  const StreamFailure& c = GetParam();
  PublishBig(c.size, FileHelper::GetMD5HashHex(c.rightMd5 ? Big() : "other"));
  std::optional<dev_server::Answer> answer = c.answer;
  // Built here and not in the case list because the path needs the fixture's tree_, which does not
  // exist when the cases are written down.
  if (c.chunked) answer = dev_server::Answer{.fault = dev_server::Fault::IgnoreRange, .file = tree_ + "ab/big.bin"};
  if (answer) {
    server_->content().Fail("/ab/big.bin", *answer);
    // Attempts alternate between the servers, so a fault on one alone would let the next attempt
    // succeed.
    server_->content2().Fail("/ab/big.bin", *answer);
  }
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  EXPECT_EQ(Title(Dialogs().back()), "下载失败");
  // Transfer errors and failed checks cost attempts alike: five in all, four of them followed by a
  // direct retry.
  EXPECT_EQ(log.Count("直接重新下载!"), 4u);
  EXPECT_FALSE(Exists(CacheFile("ab/big.bin")));
  EXPECT_FALSE(assets().LocalUnpackAssetsDataDic.Find("ab/big.bin"));
  EXPECT_TRUE(Temporaries().empty());
  EXPECT_EQ(finishes_, 0);
}

// Each case breaks one thing. The second has the right MD5 but sends 100,000 bytes with no
// declared length against a list size of 99,999, so it is stopped by the size limit. The third
// declares 100,000 bytes and delivers half.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamFailureTest,
    ::testing::Values(StreamFailure{"WrongFingerprint", 100000, false, std::nullopt},
                      StreamFailure{"ChunkedPastTheListSize", 99999, true, std::nullopt, true},
                      StreamFailure{"CutShort", 100000, true,
                                    dev_server::Answer{.body = StreamedDownloadTest::Big().substr(0, 50000),
                                                       .fault = dev_server::Fault::Short,
                                                       .declared = 100000}},
                      StreamFailure{"Status500", 100000, true, dev_server::Answer{.body = {}, .status = 500}}),
    [](const ::testing::TestParamInfo<StreamFailure>& info) { return std::string(info.param.name); });

// The downloaded file cannot be put in place (the folder refuses the
// rename). That is the disk's fault, not the download's: the storage dialog
// at once, and its retry fetches the file again once the folder takes it.
TEST_F(StreamedDownloadTest, AStreamedFileThatCannotBeWrittenAsksAboutStorage) {
  PublishBig();
  std::atomic<bool> refusing{true};
  platform::SetAtomicFileFault([&refusing](platform::AtomicFileStep step) {
    // Only the rename fails, so the bytes do arrive and the error comes when the finished file is
    // put in place.
    return step == platform::AtomicFileStep::Rename && refusing.load() ? EACCES : 0;
  });
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Message(Dialogs().back()), "无法写入文件夹" + data_ + "cache/，请检查存储后重试");
  EXPECT_EQ(log.Count("直接重新下载!"), 0u);
  EXPECT_FALSE(assets().LocalUnpackAssetsDataDic.Find("ab/big.bin"));
  // Cleared before the click, so the retry's rename is let through.
  refusing = false;
  Dialogs().back()->LClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  EXPECT_EQ(Read(CacheFile("ab/big.bin")), Big());
  EXPECT_TRUE(assets().LocalUnpackAssetsDataDic.Find("ab/big.bin"));
  EXPECT_TRUE(Temporaries().empty());
}

// Its bytes were never in memory: the retry of a failed sync fetches it again.
TEST_F(StreamedDownloadTest, AStreamedFileWhoseSyncFailedIsFetchedAgainOnRetry) {
  PublishBig();
  std::atomic<int> failing{1};
  platform::SetAtomicFileFault([&failing](platform::AtomicFileStep step) {
    // The counter starts at 1: the first batch sync fails, and the one after the retry passes.
    return step == platform::AtomicFileStep::BatchSync && failing.fetch_sub(1) > 0 ? EIO : 0;
  });
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  EXPECT_EQ(Message(Dialogs().back()), "无法写入文件夹" + data_ + "cache/，请检查存储后重试");
  EXPECT_FALSE(assets().LocalUnpackAssetsDataDic.Find("ab/big.bin"));
  Dialogs().back()->LClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  // Two hits, where an in-memory file has one: the first download and the retry's own. Both go to
  // the first server, as the failed sync did not count as a download attempt.
  EXPECT_EQ(server_->content().Hits("/ab/big.bin"), 2);
  EXPECT_EQ(Read(CacheFile("ab/big.bin")), Big());
  EXPECT_TRUE(assets().LocalUnpackAssetsDataDic.Find("ab/big.bin"));
  EXPECT_TRUE(Temporaries().empty());
}

TEST_F(StreamedDownloadTest, AnAbortedTransferLeavesNoTemporaryFile) {
  PublishBig();
  // The answer is held before any byte is sent, so the player is killed with a request open and
  // nothing received.
  server_->content().Hold("/ab/big.bin");
  http().Get_Http_InitInfo();
  // The request is out (its temporary file is named for resuming, not an atomic write's).
  ASSERT_TRUE(RunUntil([this] { return server_->content().Hits("/ab/big.bin") == 1; }));
  KillPlayer();  // the flow goes with its player, mid-transfer
  EXPECT_TRUE(Temporaries().empty());
  // is_empty throws for a missing folder, so this also shows that the download had created it. It
  // covers the resume file too, which Temporaries() does not look for.
  EXPECT_TRUE(std::filesystem::is_empty(data_ + "cache/ab")) << "a kept file without a byte";
  EXPECT_FALSE(Exists(CacheFile("ab/big.bin")));
  server_->content().Release("/ab/big.bin");
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Only regular files are compared; a new empty folder would not show as a difference.
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(file), {});
  }
  return files;
}

TEST_F(UpdateDownloadTest, ADiskTooSmallForTheUpdateGivesItsDialogAndWritesNothing) {
  Publish();
  std::uint64_t free = 15;  // one byte short of the 16 to fetch
  std::vector<std::string> asked;
  // Captures `free` by reference, so changing the variable later changes the answer for the
  // running player. The list of asked folders shows where and how often the space was measured.
  VardelEngine::SetFreeSpaceProbe([&](const std::string& folder) {
    asked.push_back(folder);
    return std::optional<std::uint64_t>(free);
  });
  // Taken before the handshake and compared while the dialog is open, so any file written or
  // changed on the way there fails the test.
  const auto before = Snapshot(data_);
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  EXPECT_EQ(Title(Dialogs().back()), "提示");
  // The amount is shown in megabytes with two decimals, so 16 bytes read as 0.00.
  EXPECT_EQ(Message(Dialogs().back()), "存储空间不足，需要0.00MB可用空间，请清理后重试");
  EXPECT_EQ(log.Count("CheckAssetsUpdate--->>16 bytes to download, 15 free in " + data_), 1u);
  EXPECT_EQ(asked, std::vector<std::string>{data_});
  EXPECT_EQ(server_->content().Hits("/ab/a.bin") + server_->content2().Hits("/ab/a.bin"), 0);
  EXPECT_EQ(Snapshot(data_), before);
  EXPECT_EQ(finishes_, 0);

  // Room made: the button compares again and the update runs.
  free = 16;
  Dialogs().back()->MClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  EXPECT_EQ(Read(CacheFile("ab/a.bin")), kA);
}

TEST_F(UpdateDownloadTest, WithContentUpdatesOffTheListIsComparedOnceAndTheUpdateFinishesOnce) {
  Publish();
  // The switch is off, yet a is still expected in the cache at the end: it does not keep needed
  // files from being fetched.
  server_->SetInitReply(R"({"param_list":{"update_url":"${CONTENT_URL}","switch_list":{"update_assets":false}},)"
                        R"("version_info":{"assets_info":{"version":"2"}}})");
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  // Extra frames after the first finish, so that a second one would be counted.
  Frames(10);
  EXPECT_EQ(finishes_, 1);
  EXPECT_EQ(Read(CacheFile("ab/a.bin")), kA);
}

TEST_F(UpdateDownloadTest, WithoutSwitchesTheStoredVersionStaysTheOneTheDeviceHolds) {
  config::assetsVersion = "1";
  // The reply has no switch_list but names version 9, so a flow that took the server's version
  // would store 9 and not the device's 1.
  server_->SetInitReply(
      R"({"param_list":{"update_url":"${CONTENT_URL}"},"version_info":{"assets_info":{"version":"9"}}})");
  // A value left from earlier, different from both 1 and 9, so the checks also show that it is not
  // what gets stored.
  http().phpAssetsVersion = "stale";
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  EXPECT_EQ(config::assetsVersion, "1");
  EXPECT_EQ(Read(data_ + "version.txt"), "1");
}

TEST_F(UpdateDownloadTest, SizeTextsPickTheirUnitByTheTotal) {
  EXPECT_EQ(http().ConvertToFileSizeString(512, 1000), "512 / 1000 B");
  // The total picks the unit for both numbers. Kilobytes are whole and rounded down: 1536 / 1024
  // is 1.5 and shows as 1. Megabytes get two decimals, and a total of 1000, below 1024, stays in
  // bytes.
  EXPECT_EQ(http().ConvertToFileSizeString(1536, 2048), "1 / 2 KB");
  EXPECT_EQ(http().ConvertToFileSizeString(1048576, 3 * 1048576), "1.00 / 3.00 MB");
}

}  // namespace
}  // namespace update_test
