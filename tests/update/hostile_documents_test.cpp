// What the servers hand over, met by the whole flow against the development
// server: documents nested too deep or too long end in their own dialog
// with bounded log lines, addresses that are not web addresses are refused,
// credentials never reach the log, and records with impossible sizes are
// skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "core/logger_helper.h"
#include "loader/config.h"
#include "platform/files/document_limits.h"
#include "platform/objects/player.h"
#include "platform/ui/text.h"
#include "support/log_capture.h"
#include "ui/main_comm_tip_data.h"
#include "ui/main_download_package_panel_view.h"
#include "update/download_package_manager.h"
#include "update/free_space_probe.h"
#include "update/game_http_reported_manager.h"
#include "update/support/flow_fixture.h"
#include "util/file_helper.h"

namespace update_test {
namespace {

using platform::DocumentKind;
using VardelEngine::FileHelper;

// The development server puts its own addresses in place of the ${...} placeholders. The offered
// version "2" is newer than the "1" that PublishList sets, and update_assets is on, so this reply
// leads on to fetching the update list.
constexpr const char* kGoodReply =
    R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
    R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":"2"}}})";

// Writes `open` depth times, then `inner`, then `close` depth times: Nested(2, "[", "1", "]")
// gives "[[1]]". The text is built in plain loops, so the helper itself does not recurse at depth
// 100,000.
std::string Nested(std::size_t depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

std::size_t LongestLine(const test_support::ScopedLogCapture& log) {
  std::size_t longest = 0;
  for (const auto& line : log.Lines()) longest = std::max(longest, line.message.size());
  return longest;
}

class HostileDocumentsTest : public FlowFixture {
 protected:
  // The probe is global to the process, so it is reset here rather than at the end of a test body,
  // which a failed ASSERT would leave early.
  ~HostileDocumentsTest() override { VardelEngine::SetFreeSpaceProbe(nullptr); }

  platform::DocumentLimits& limits() { return platform::Player::Current()->Service<platform::DocumentLimits>(); }
  // Also sets the init reply to kGoodReply, so a test that wants a different reply has to call
  // SetInitReply after this.
  void PublishList(const std::string& list) {
    config::assetsVersion = "1";  // older than the server's, so the list is asked for
    Content("ab/a.bin", "a content");
    Content("unpackServer.json", list);
    server_->SetInitReply(kGoodReply);
  }
  // `size` is pasted in unquoted as JSON text, not passed as a number, so a record can carry
  // values that no 64-bit integer holds, such as 99999999999999999999 or -1e30. The MD5 is that of
  // `bytes`, whatever `size` says.
  std::string Record(const std::string& p, const std::string& bytes, const std::string& size) const {
    return R"({"n":")" + p + R"(","m":")" + FileHelper::GetMD5HashHex(bytes) + R"(","p":")" + p +
           R"(","a":"","f":1,"s":)" + size + "}";
  }
  std::string GoodList() const { return "[" + Record("ab/a.bin", "a content", "9") + "]"; }
  // After a refusal the dialog's button, with the server behaving, finishes the update.
  void RetryFinishes(const std::function<void()>& behave) {
    ASSERT_FALSE(Dialogs().empty());
    behave();
    // finishes_ adds up over the cases of a test, so the wait is for one more than before the
    // click, not for a fixed count.
    const int before = finishes_;
    Dialogs().back()->MClick();
    ASSERT_TRUE(RunUntil([&] { return finishes_ == before + 1; }));
    EXPECT_EQ(Read(data_ + "cache/ab/a.bin"), "a content");
  }
};

TEST_F(HostileDocumentsTest, InitRepliesPastTheirBoundsEndInTheirDialogWithBoundedLogLines) {
  // The first three replies fit the default limit and must fail in the parser. The last is
  // well-formed JSON but is stopped at 64 << 10 = 65536 bytes, the number its log line names,
  // hence its different dialog text.
  struct Case {
    const char* name;
    std::string reply;
    std::size_t maxBytes;  // the init reply's limit; 0: the default
    const char* message;
    const char* line;  // an error line that names the reason
  } cases[] = {
      {"one member nested 100,000 deep", R"({"param_list":)" + Nested(100000, R"({"a":)", "1", "}") + "}", 0,
       "服务器列表格式错误", "nested deeper than 64 levels"},
      {"150,000 [", std::string(150000, '['), 0, "服务器列表格式错误", "nested deeper than 64 levels"},
      {"300 KB that do not parse", "{" + std::string(300000, 'x'), 0, "服务器列表格式错误", "Missing a name"},
      // The body stops at the limit: the request fails as if nothing came.
      {"longer than its limit", R"({"merge_spid":")" + std::string(1 << 20, 'm') + R"("})", 64 << 10,
       "获取服务器列表失败", "exceeds the limit of 65536 bytes"},
  };
  // Demonstration builds also write the debug line that shows the reply.
  struct DemoBuild {
    // The flag is cleared by the destructor, so it does not stay on for later tests when a failed
    // ASSERT leaves the loop early.
    explicit DemoBuild(bool on) { VardelEngine::LoggerHelper::SetDemoBuild(on); }
    ~DemoBuild() { VardelEngine::LoggerHelper::SetDemoBuild(false); }
  };
  for (const bool demo : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (demo ? ", demonstration build" : ""));
      const DemoBuild build(demo);
      // The limits live in the player and outlast a case. Without this, the 64 KB of the last case
      // would still apply when the cases run again as a demonstration build.
      limits() = platform::DocumentLimits{};
      if (c.maxBytes) limits().SetMaxBytes(DocumentKind::InitReply, c.maxBytes);
      PublishList(GoodList());
      server_->SetInitReply(c.reply);
      test_support::ScopedLogCapture log;
      http().Get_Http_InitInfo();
      ASSERT_TRUE(RunUntil([this] { return !Dialogs().empty(); }));
      EXPECT_EQ(Message(Dialogs().back()), c.message);
      EXPECT_TRUE(log.Contains(c.line));
      // The reply is logged once, cut to a few kilobytes with its length.
      EXPECT_LE(LongestLine(log), 5000u);
      EXPECT_LE(log.Count("bytes in all]"), 1u);
      // The three replies that reach the parser are longer than 5000 bytes, so each must be cut
      // and state its full length, for example "150000 bytes in all]" for the brackets.
      if (c.reply.size() > 5000 && c.maxBytes == 0) {
        EXPECT_EQ(log.Count(std::to_string(c.reply.size()) + " bytes in all]"), 1u);
      }
      RetryFinishes([this] { server_->SetInitReply(kGoodReply); });
      for (auto* dialog : Dialogs()) dialog->MClick();
    }
  }
}

TEST_F(HostileDocumentsTest, UpdateListsPastTheirBoundsEndInTheListsDialog) {
  // The last list is valid JSON, one good record padded with 1 MB of spaces, so only the size
  // limit can refuse it.
  struct Case {
    const char* name;
    std::string list;
    std::size_t maxBytes;  // the update list's limit; 0: the default
  } cases[] = {
      {"150,000 [", std::string(150000, '['), 0},
      {"a record nested 100,000 deep", "[" + Nested(100000, R"({"n":)", "1", "}") + "]", 0},
      {"longer than its limit", "[" + Record("ab/a.bin", "a content", "9") + std::string(1 << 20, ' ') + "]", 64 << 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    limits() = platform::DocumentLimits{};
    if (c.maxBytes) limits().SetMaxBytes(DocumentKind::UpdateList, c.maxBytes);
    PublishList(c.list);
    test_support::ScopedLogCapture log;
    http().Get_Http_InitInfo();
    ASSERT_TRUE(RunUntil([this] { return !Dialogs().empty(); }));
    EXPECT_EQ(Message(Dialogs().back()), "资源更新失败");
    EXPECT_LE(LongestLine(log), 5000u);
    RetryFinishes([this] { PublishList(GoodList()); });
    for (auto* dialog : Dialogs()) dialog->MClick();
    // The retry has downloaded ab/a.bin. Unless the cache folder and the entries held in memory
    // are cleared, the next case could find that file already there, and RetryFinishes would prove
    // nothing about its own download.
    std::filesystem::remove_all(data_ + "cache");
    assets().LocalUnpackAssetsDataDic.Clear();
  }
}

TEST_F(HostileDocumentsTest, CredentialsInTheServersAddressesNeverReachTheLog) {
  const std::string content = server_->ContentUrl();  // "http://127.0.0.1:port/"
  PublishList(GoodList());
  server_->SetInitReply(R"({"param_list":{"update_url":")" + content.substr(0, 7) + "player:s3cret@" +
                        content.substr(7) +
                        R"(","switch_list":{"update_assets":true}},)"
                        R"("version_info":{"assets_info":{"version":"2"}}})");
  // Demonstration builds log the addresses on their debug lines.
  VardelEngine::LoggerHelper::SetDemoBuild(true);
  test_support::ScopedLogCapture log;
  const bool stopped = Handshake([this] { return finishes_ == 1 || !Dialogs().empty(); });
  // The result is kept in `stopped` and asserted only after the flag is cleared, because a failed
  // ASSERT would return with the demonstration build still on.
  VardelEngine::LoggerHelper::SetDemoBuild(false);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(finishes_, 1);
  EXPECT_EQ(Read(data_ + "cache/ab/a.bin"), "a content");
  // Shows that the address was logged in masked form; otherwise the loop below would also pass on
  // a log that does not mention the address.
  EXPECT_GT(log.Count("http://***@127.0.0.1"), 0u);
  for (const auto& line : log.Lines()) EXPECT_EQ(line.message.find("s3cret"), std::string::npos) << line.message;
}

TEST_F(HostileDocumentsTest, AddressesThatAreNotWebAddressesAreDropped) {
  const char* addresses[] = {"file:///etc/passwd", "ftp://host/x", "javascript:alert(1)", "//host/x", "/etc/passwd"};
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    // Each "@" stands for the address under test. update_url stays a web address because a bad one
    // there makes the whole reply fail, while the other five are dropped one by one.
    std::string reply =
        R"({"param_list":{"update_url":"http://content/","verify_url":"@","report_url":"@","gm_issue_url":"@",)"
        R"("server_record_url":"@"},"version_info":{"package_info":{"version":"9.9.9","url":"@"}}})";
    // The search resumes at the start of the inserted text, so the loop ends only because none of
    // the addresses contains an "@".
    for (std::size_t at = reply.find('@'); at != std::string::npos; at = reply.find('@', at)) {
      reply.replace(at, 1, address);
    }
    test_support::ScopedLogCapture log;
    ASSERT_TRUE(http().ParseHttpInitJson(reply));
    EXPECT_EQ(config::serverVerify, "");
    EXPECT_EQ(config::logReportUrl, "");
    EXPECT_EQ(config::gmActUrl, "");
    EXPECT_NE(http().server_record_url, address);
    ASSERT_TRUE(http().packageInfo);
    EXPECT_EQ(http().packageInfo->url, "");
    EXPECT_EQ(log.Count("dropped, not an http or https address"), 5u);
  }
  EXPECT_TRUE(http().ParseHttpInitJson(R"({"param_list":{"verify_url":"https://verify/"}})"));
  EXPECT_EQ(config::serverVerify, "https://verify/");
}

TEST_F(HostileDocumentsTest, ThePackagePanelFetchesNothingFromAnAddressThatIsNotAWebAddress) {
  test_support::ScopedLogCapture log;
  VardelEngine::DownloadPackageManager::GetInstance()->OpenDownloadPackagePanel(
      {{"version", "999"}, {"url", "file:///etc/passwd"}});
  Frames(5);
  EXPECT_TRUE(log.Contains("package address refused, not http or https: file:///etc/passwd"));
  EXPECT_FALSE(Exists(data_ + "mirv-999.apk"));
  VardelEngine::MainDownloadPackagePanelView* panel = nullptr;
  platform::Transform* root = canvas_->transform();
  for (int i = 0; i < root->childCount() && !panel; ++i) {
    panel = root->GetChild(i)->gameObject()->GetComponent<VardelEngine::MainDownloadPackagePanelView>();
  }
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->packagePath, "");
}

TEST_F(HostileDocumentsTest, AReportAddressThatIsNotAWebAddressGetsNoReport) {
  // Set directly and not through ParseHttpInitJson, which would have dropped the address, so that
  // the report manager's own check is what gets tested.
  VardelEngine::GameHttpReportedManager::gamereporturl = "file:///tmp/report";
  test_support::ScopedLogCapture log;
  auto* reports = VardelEngine::GameHttpReportedManager::_instance();
  reports->StartApp();
  reports->ReportedFirstPHPLogBegin();
  Frames(10);
  // Two reports were asked for, but the refusal is logged once.
  EXPECT_EQ(log.Count("report address refused, not http or https: file:///tmp/report"), 1u);
  EXPECT_TRUE(server_->Reports().empty());
}

TEST_F(HostileDocumentsTest, RecordsWithImpossibleSizesAreSkippedWithTheirLine) {
  // -2147483648 is the least 32-bit value and 3000000000 is above the 32-bit maximum of
  // 2147483647. The last two do not fit in 64 bits either, and their log lines leave the number
  // out.
  struct Case {
    const char* size;
    const char* line;
  } cases[] = {
      {"-2147483648", "record skipped, negative size -2147483648: ab/bad.bin"},
      {"-1", "record skipped, negative size -1: ab/bad.bin"},
      {"3000000000", "record skipped, size 3000000000 out of range: ab/bad.bin"},
      {"99999999999999999999", "record skipped, size out of range: ab/bad.bin"},
      {"-1e30", "record skipped, size out of range: ab/bad.bin"},
  };
  // A disk with little room: a negative total must not read as a huge one either.
  VardelEngine::SetFreeSpaceProbe([](const std::string&) { return std::optional<std::uint64_t>(100); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The file is really on the server, so its absence from the cache later shows that it was not
    // asked for, not that a download failed.
    Content("ab/bad.bin", "bad");
    PublishList("[" + Record("ab/a.bin", "a content", "9") + "," + Record("ab/bad.bin", "bad", c.size) + "]");
    test_support::ScopedLogCapture log;
    const int before = finishes_;
    http().Get_Http_InitInfo();
    ASSERT_TRUE(RunUntil([&] { return finishes_ > before || !Dialogs().empty(); }));
    // The streamed Message(...) is evaluated only when the check fails, so back() is not called on
    // an empty list.
    EXPECT_TRUE(Dialogs().empty()) << Message(Dialogs().back());
    EXPECT_EQ(log.Count(c.line), 1u);
    EXPECT_EQ(Read(data_ + "cache/ab/a.bin"), "a content");
    EXPECT_FALSE(Exists(data_ + "cache/ab/bad.bin"));
    // Only the good record's 9 bytes are counted; a skipped size neither adds nor subtracts.
    EXPECT_EQ(http().TotalUpdateSize, 9);
    std::filesystem::remove_all(data_ + "cache");
    assets().LocalUnpackAssetsDataDic.Clear();
  }
}

}  // namespace
}  // namespace update_test
