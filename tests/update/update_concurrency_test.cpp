// The content update with more than one file in flight, against the
// development server's two content servers: how many go at once, a held
// file holding nobody else, attempts and server switches per file, records
// only for synced files, the live status line, and a large file going on
// from its kept bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/msg_dispatch.h"
#include "platform/files/atomic_file_fault.h"
#include "platform/http/http_client.h"
#include "support/log_capture.h"
#include "ui/main_comm_tip_data.h"
#include "update/streamed_download.h"
#include "update/support/flow_fixture.h"
#include "util/file_helper.h"
#include "util/main_local_msg_type.h"

namespace update_test {
namespace {

using VardelEngine::FileHelper;
using VardelEngine::GameHttpManager;

class ConcurrentUpdateTest : public FlowFixture {
 protected:
  ~ConcurrentUpdateTest() override {
    GameHttpManager::DownloadConcurrency = 1;
    GameHttpManager::StreamDownloadAbove = std::int64_t{8} << 20;
    platform::HttpClient::Defaults().maxBodyBytes = std::size_t{256} << 20;
    platform::SetAtomicFileFault(nullptr);
  }

  static std::string Name(int i) { return "ab/f" + std::to_string(i) + ".bin"; }
  static std::string Bytes(int i) { return "content of file " + std::to_string(i); }

  // `count` needed files f0.. on both servers; `concurrency` at once.
  void Publish(int count, int concurrency) {
    GameHttpManager::DownloadConcurrency = concurrency;
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
      Content(Name(i), Bytes(i));
      list += std::string(i ? "," : "") + R"({"n":"f)" + std::to_string(i) + R"(","m":")" +
              FileHelper::GetMD5HashHex(Bytes(i)) + R"(","p":")" + Name(i) + R"(","a":"","f":1,"s":)" +
              std::to_string(Bytes(i).size()) + "}";
    }
    Content("unpackServer.json", list + "]");
    SetInitReply();
  }
  void SetInitReply() {
    server_->SetInitReply(R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
                          R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":"2"}}})");
  }
  int Hits(const std::string& p) const { return server_->content().Hits("/" + p) + server_->content2().Hits("/" + p); }
  bool Recorded(const std::string& p) { return assets().LocalUnpackAssetsDataDic.Find(p) != nullptr; }
  std::string CacheFile(const std::string& p) const { return data_ + "cache/" + p; }
  void ExpectAllStored(int count) {
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(Read(CacheFile(Name(i))), Bytes(i)) << Name(i);
      EXPECT_TRUE(Recorded(Name(i))) << Name(i);
    }
  }
};

struct FlightCase {
  const char* name;
  int concurrency;
  int files;
};

class InFlightTest : public ConcurrentUpdateTest, public ::testing::WithParamInterface<FlightCase> {};

// Every answer held: exactly as many requests as may be in flight go out.
TEST_P(InFlightTest, AsManyFilesAsTheSettingAllowsAreInFlight) {
  const FlightCase& c = GetParam();
  Publish(c.files, c.concurrency);
  for (int i = 0; i < c.files; ++i) server_->content().Hold("/" + Name(i));
  const int expected = std::min(c.concurrency, c.files);
  const auto sent = [&] {
    int total = 0;
    for (int i = 0; i < c.files; ++i) total += Hits(Name(i));
    return total;
  };
  http().Get_Http_InitInfo();
  ASSERT_TRUE(RunUntil([&] { return sent() == expected; }));
  Frames(20);
  EXPECT_EQ(sent(), expected);
  EXPECT_EQ(http().chain().inFlight().size(), static_cast<std::size_t>(expected));
  for (int i = 0; i < c.files; ++i) server_->content().Release("/" + Name(i));
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  ExpectAllStored(c.files);
  EXPECT_EQ(sent(), c.files) << "each file once";
  EXPECT_EQ(http().CurrentUpdateSize, http().TotalUpdateSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, InFlightTest,
                         ::testing::Values(FlightCase{"One", 1, 5}, FlightCase{"Three", 3, 7},
                                           FlightCase{"MoreThanFiles", 8, 4}),
                         [](const ::testing::TestParamInfo<FlightCase>& info) { return std::string(info.param.name); });

TEST_F(ConcurrentUpdateTest, AHeldFileHoldsNoOtherFile) {
  Publish(6, 2);
  server_->content().Hold("/" + Name(0));
  http().Get_Http_InitInfo();
  ASSERT_TRUE(RunUntil([this] {
    for (int i = 1; i < 6; ++i) {
      if (!Recorded(Name(i))) return false;
    }
    return true;
  }));
  EXPECT_FALSE(Recorded(Name(0)));
  EXPECT_EQ(finishes_, 0) << "the update finishes only with every file";
  server_->content().Release("/" + Name(0));
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  ExpectAllStored(6);
}

// Each file keeps its own attempt count: every one of them goes to the
// second server on its second attempt, and one that fails everywhere is
// asked about after its fifth while the others are stored.
TEST_F(ConcurrentUpdateTest, EachFileHasItsOwnAttemptsAndServerSwitches) {
  Publish(4, 4);
  for (int i = 0; i < 4; ++i) server_->content().Fail("/" + Name(i), {.body = {}, .status = 500});
  server_->content2().Fail("/" + Name(3), {.body = {}, .status = 500});
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  ASSERT_TRUE(RunUntil([this] { return Recorded(Name(0)) && Recorded(Name(1)) && Recorded(Name(2)); }));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(server_->content().Hits("/" + Name(i)), 1) << Name(i);
    EXPECT_EQ(server_->content2().Hits("/" + Name(i)), 1) << Name(i);
    EXPECT_EQ(Read(CacheFile(Name(i))), Bytes(i));
  }
  EXPECT_EQ(server_->content().Hits("/" + Name(3)), 3);
  EXPECT_EQ(server_->content2().Hits("/" + Name(3)), 2);
  EXPECT_EQ(log.Count("failed to download f3  path:ab/f3.bin  直接重新下载!"), 4u);
  EXPECT_EQ(log.Count("failed to download f3  path:ab/f3.bin  弹出确认框，是否重新下载!"), 1u);
  EXPECT_FALSE(Recorded(Name(3)));
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Message(Dialogs().back()), "ab/f3.bin 下载失败");

  server_->content().ClearFaults();
  server_->content2().ClearFaults();
  Dialogs().back()->MClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  ExpectAllStored(4);
}

// Syncs fail while several files are on their way to the disk: none of those
// is recorded before the retry has put its bytes on disk.
TEST_F(ConcurrentUpdateTest, OnlySyncedFilesAreRecorded) {
  Publish(6, 3);
  std::atomic<int> failing{1};
  platform::SetAtomicFileFault([&failing](platform::AtomicFileStep step) {
    return step == platform::AtomicFileStep::BatchSync && failing.fetch_sub(1) > 0 ? EIO : 0;
  });
  ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
  Frames(10);
  int recorded = 0;
  for (int i = 0; i < 6; ++i) {
    if (!Recorded(Name(i))) continue;
    ++recorded;
    EXPECT_EQ(Read(CacheFile(Name(i))), Bytes(i)) << Name(i);
  }
  EXPECT_LT(recorded, 6);
  EXPECT_EQ(finishes_, 0);
  Dialogs().back()->LClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  ExpectAllStored(6);
}

// Large files stream to disk (the in-memory limit sits below their size).
class StreamedResumeTest : public ConcurrentUpdateTest {
 protected:
  StreamedResumeTest() {
    GameHttpManager::StreamDownloadAbove = 1024;
    platform::HttpClient::Defaults().maxBodyBytes = 64 << 10;
  }
  static std::string Big() {
    std::string bytes(100000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 409);
    return bytes;
  }
  void PublishBig(int concurrency) {
    GameHttpManager::DownloadConcurrency = concurrency;
    Content("ab/big.bin", Big());
    Content("unpackServer.json", R"([{"n":"big","m":")" + FileHelper::GetMD5HashHex(Big()) +
                                     R"(","p":"ab/big.bin","a":"","f":1,"s":100000}])");
    SetInitReply();
  }
  std::string Kept() const {
    return data_ + "cache/ab/" +
           VardelEngine::StreamedDownload::KeptName({"ab/big.bin", FileHelper::GetMD5HashHex(Big())});
  }
  // The status lines sent while the test runs.
  std::vector<std::string> tips_;
  void ListenToTips() {
    VardelEngine::MsgDispatch::AddListener(
        VardelEngine::MsgId{std::int32_t{VardelEngine::MainLocalMsgType::UPDATE_LOADING_TIP}},
        VardelEngine::MsgAction::Lambda([this](const std::any& p) { tips_.push_back(std::any_cast<std::string>(p)); }));
  }
};

struct ResumeCase {
  const char* name;
  int concurrency;
};

class StreamedResumeCaseTest : public StreamedResumeTest, public ::testing::WithParamInterface<ResumeCase> {};

// The first server sends 40,000 bytes and then nothing: the status line
// moves within the file, and the retry asks the second server for the rest.
TEST_P(StreamedResumeCaseTest, AStalledTransferShowsItsBytesAndTheRetryAsksForTheRest) {
  PublishBig(GetParam().concurrency);
  server_->content().Fail("/ab/big.bin",
                          {.fault = dev_server::Fault::Stall, .file = tree_ + "ab/big.bin", .after = 40000}, 1);
  ListenToTips();
  http().Get_Http_InitInfo();
  ASSERT_TRUE(
      RunUntil([this] { return std::filesystem::exists(Kept()) && std::filesystem::file_size(Kept()) == 40000; }));
  Frames(5);
  EXPECT_NE(std::find(tips_.begin(), tips_.end(), "正在下载39 / 97 KB"), tips_.end());
  server_->content().ReleaseStalls();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1 || !Dialogs().empty(); }));
  ASSERT_EQ(finishes_, 1);
  EXPECT_EQ(server_->content2().Ranges("/ab/big.bin"), std::vector<std::string>{"bytes=40000-"});
  EXPECT_EQ(Read(CacheFile("ab/big.bin")), Big());
  EXPECT_TRUE(Recorded("ab/big.bin"));
  EXPECT_FALSE(std::filesystem::exists(Kept()));
  // The download lines: from nothing, never backwards (the retry's own line
  // counts the bytes kept).
  std::vector<int> shown;
  for (const std::string& tip : tips_) {
    const std::string_view rest = std::string_view(tip).substr(std::min(tip.size(), std::string("正在下载").size()));
    if (tip.starts_with("正在下载") && !rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) {
      shown.push_back(std::stoi(std::string(rest)));
    }
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 0);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamedResumeCaseTest,
                         ::testing::Values(ResumeCase{"OneAtATime", 1}, ResumeCase{"FourAtOnce", 4}),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

// Kept bytes that are not the file's pass the range checks; the whole
// file's MD5 refuses them and the next attempt starts over.
TEST_F(StreamedResumeTest, KeptBytesThatAreWrongAreFoundByTheWholeFileCheckAndDropped) {
  PublishBig(1);
  std::string wrong = Big().substr(0, 30000);
  wrong[100] ^= 1;
  Write(Kept(), wrong);
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1 || !Dialogs().empty(); }));
  ASSERT_EQ(finishes_, 1);
  EXPECT_EQ(server_->content().Ranges("/ab/big.bin"), std::vector<std::string>{"bytes=30000-"});
  EXPECT_EQ(server_->content2().Ranges("/ab/big.bin"), std::vector<std::string>{""});
  EXPECT_EQ(
      log.Count("NetAssetsLoadDown--->>ab/big.bin does not match its fingerprint " + FileHelper::GetMD5HashHex(Big())),
      1u);
  EXPECT_EQ(Read(CacheFile("ab/big.bin")), Big());
  EXPECT_FALSE(std::filesystem::exists(Kept()));
}

}  // namespace
}  // namespace update_test
