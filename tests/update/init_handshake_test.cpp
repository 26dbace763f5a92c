// The init handshake against the development server's init endpoint: the
// query, the parse into the settings, the switches and the retry dialogs.
#include <gtest/gtest.h>

#include "bridge/channel_agent.h"
#include "dev_server/dev_server.h"
#include "loader/config.h"
#include "support/log_capture.h"
#include "ui/main_comm_tip_data.h"
#include "update/support/flow_fixture.h"

namespace update_test {
namespace {

using VardelEngine::GameHttpManager;

// Holds the canned replies. The ${...} placeholders stand for the development server's own
// addresses, which the tests then expect in the settings. kReply packs several edge cases into one
// text: an empty address, a switch that is a string instead of a boolean, two pages of the same
// name, ids given both as string and as number, and a numeric merge_spid.
class InitHandshakeTest : public FlowFixture {
 protected:
  // A reply that parses and leads to no update.
  static constexpr const char* kReply =
      R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}","gm_issue_url":"",)"
      R"("report_url":"${REPORT_URL}","switch_list":{"update_assets":false,"hide_loading":"yes"}},)"
      R"("page_server_info":[{"page_name":"一区","start_id":"1","end_id":10},{"page_name":"一区","start_id":5}],)"
      R"("merge_spid":7})";
  // Without switches the flow finishes at once with what the device holds.
  static constexpr const char* kPlainReply = R"({"param_list":{"update_url":"${CONTENT_URL}"}})";
};

// The init text is either empty, which selects the default address built from config::domainName,
// or "address,domain". In the second case the part before the comma becomes the query address and
// the part after it the configured domain.
TEST_F(InitHandshakeTest, QueryGoesToTheChannelAddressOrTheDefaultWithEncodedValues) {
  struct Case {
    std::string initText;
    std::string expectedStart;
    bool https;
  } cases[] = {
      {"",
       "http://cls." + config::domainName + "/and_channel/query.php?plat=and_channel&pkg=1.0.3&asset=1%202%26x&device=",
       false},
      {"https://init.example/q.php,example.test",
       "https://init.example/q.php?plat=and_channel&pkg=1.0.3&asset=1%202%26x&device=", true},
  };
  // The space and the ampersand must arrive as %20 and %26; a bare ampersand would end the asset
  // value and begin a new parameter.
  config::assetsVersion = "1 2&x";
  for (const Case& c : cases) {
    // Cleared for each case, so the domain checked below can only come from this call.
    config::configDomainName.clear();
    Zad::ChannelAgent::mPcInitUrl = c.initText;
    const std::string address = http().GetInitHttpUrl();
    // Only the start is compared, because the device value that follows depends on the machine.
    // For the same reason os is checked by name alone.
    EXPECT_EQ(address.substr(0, c.expectedStart.size()), c.expectedStart) << address;
    EXPECT_NE(address.find("&os="), std::string::npos);
    EXPECT_EQ(config::useHttps, c.https) << c.initText;
    EXPECT_EQ(config::configDomainName, c.initText.empty() ? config::domainName : "example.test");
  }
}

TEST_F(InitHandshakeTest, ReplyFillsTheSettingsPagesAndSwitches) {
  server_->SetInitReply(kReply);
  // The reply carries an empty gm_issue_url, so this value must survive: an empty address does not
  // overwrite a set one.
  config::gmActIssueUrl = "kept";
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return http().serverAllJson != nullptr; }));
  // The first 38 characters end inside the word "device", just before the part that varies.
  EXPECT_EQ(server_->InitQueries().at(0).substr(0, 38), "plat=and_channel&pkg=1.0.3&asset=0&dev");
  EXPECT_EQ(config::assetsURL, server_->ContentUrl());
  EXPECT_EQ(config::assetsURL2, server_->ContentUrl2());
  EXPECT_EQ(config::gmActIssueUrl, "kept");
  ASSERT_EQ(http().serverPageDic.size(), 1u);
  // Both pages in the reply share a name and the first wins: start 1 (sent as a string) and end 10
  // (sent as a number), not the second page's start 5.
  EXPECT_EQ(http().serverPageDic.at("一区").startId, 1);
  EXPECT_EQ(http().serverPageDic.at("一区").endId, 10);
  EXPECT_EQ(http().merge_spid, "7");
  EXPECT_FALSE(http().GetPHPSwitchListState("update_assets"));
  // "yes" is not a boolean, so the switch reads false and the mismatch is logged; audit_version
  // below is absent and reads false too.
  EXPECT_FALSE(http().GetPHPSwitchListState("hide_loading"));
  EXPECT_TRUE(log.Contains("switch hide_loading is not a boolean"));
  EXPECT_FALSE(http().GetPHPSwitchListState("audit_version"));

  // Without "param_list" the address stays and every switch reads false.
  EXPECT_TRUE(http().ParseHttpInitJson(R"({"merge_spid":"x"})"));
  EXPECT_EQ(config::assetsURL, server_->ContentUrl());
  // The switches of the earlier reply are dropped, not carried over, unlike the address.
  EXPECT_FALSE(http().switch_listJson);
  EXPECT_FALSE(http().CheckIsOpenLoadingProgress());
}

// Each row starts from a good reply and applies one fault over it. The server's own message gets
// its own title and is shown without the trailing "HttpError:"; an unusable reply gets the format
// error, and a failed request the general one.
TEST_F(InitHandshakeTest, FailuresOpenARetryDialogWhoseButtonQueriesAgain) {
  struct Case {
    const char* name;
    std::function<void(dev_server::DevServer&)> fault;
    const char* title;
    const char* message;
  } cases[] = {
      {"server error", [](dev_server::DevServer& s) { s.init().Fail("/query.php", {.body = {}, .status = 500}, 1); },
       "网络错误", "获取服务器列表失败"},
      {"own message", [](dev_server::DevServer& s) { s.SetInitError("维护中HttpError:"); }, "提示", "维护中"},
      {"not JSON", [](dev_server::DevServer& s) { s.SetInitReply("<html>"); }, "网络错误", "服务器列表格式错误"},
      {"file address",
       [](dev_server::DevServer& s) { s.SetInitReply(R"({"param_list":{"update_url":"file:///etc/"}})"); }, "网络错误",
       "服务器列表格式错误"},
      {"null areas", [](dev_server::DevServer& s) { s.SetInitReply(R"({"server_info":null})"); }, "网络错误",
       "服务器列表格式错误"},
      {"null package", [](dev_server::DevServer& s) { s.SetInitReply(R"({"version_info":{"package_info":null}})"); },
       "网络错误", "服务器列表格式错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker value: a refused reply, including the one with a file address, must leave it
    // untouched.
    config::assetsURL = "http://before/";
    server_->SetInitReply(kPlainReply);
    c.fault(*server_);
    ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
    auto* dialog = Dialogs().back();
    EXPECT_EQ(Title(dialog), c.title);
    EXPECT_EQ(Message(dialog), c.message);
    EXPECT_EQ(config::assetsURL, "http://before/");
    // Undoes whichever fault the row set before the click, since the click sends the next query.
    // The 500 answer needs no undoing, as it was set for one request only.
    server_->SetInitError("");
    server_->SetInitReply(kPlainReply);
    // Taken before the click so the wait is for one further finish, whatever the count already
    // was.
    const int finishes = finishes_;
    dialog->MClick();
    ASSERT_TRUE(RunUntil([&] { return finishes_ == finishes + 1; }));
    EXPECT_EQ(config::assetsURL, server_->ContentUrl());
    EXPECT_TRUE(Dialogs().empty());
  }
}

TEST_F(InitHandshakeTest, AStalledQueryEndsInTheRetryDialog) {
  server_->SetInitReply(kPlainReply);
  // One byte arrives of the 100 declared, under status 200, so the request neither completes nor
  // fails by itself and only the stall rule can end it. The fault covers one request, so the retry
  // succeeds.
  server_->init().Fail("/query.php", {.body = "{", .status = 200, .fault = dev_server::Fault::Stall, .declared = 100},
                       1);
  http().Get_Http_InitInfo();
  // The stall rule runs on the player's clock: a minute of it passes in these frames.
  ASSERT_TRUE(RunUntil([this] {
    clock_.Advance(1);
    return !Dialogs().empty();
  }));
  // The text is that of a failed request, not a format error, so the partial "{" was not parsed as
  // a reply.
  EXPECT_EQ(Message(Dialogs().back()), "获取服务器列表失败");
  Dialogs().back()->MClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
}

// A refresh differs from the first handshake in not finishing the start flow, and its retry must
// keep that difference.
TEST_F(InitHandshakeTest, ARefreshThatMeetsTheServersMessageRetriesTheRefreshOnly) {
  server_->SetInitReply(kReply);
  server_->SetInitError("稍后再试");
  http().Get_Http_InitInfoAgain();
  ASSERT_TRUE(RunUntil([this] { return !Dialogs().empty(); }));
  server_->SetInitError("");
  Dialogs().back()->MClick();
  ASSERT_TRUE(RunUntil([this] { return http().serverAllJson != nullptr; }));
  // Extra frames give a wrongly started flow time to show itself as a dialog or a finish.
  Frames(5);
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(finishes_, 0);
}

}  // namespace
}  // namespace update_test
