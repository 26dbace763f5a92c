// The init handshake against the development server's init endpoint: the
// query, the parse into the settings, the switches and the retry dialogs.
#include <gtest/gtest.h>

#include <filesystem>

#include "bridge/channel_agent.h"
#include "dev_server/dev_server.h"
#include "loader/config.h"
#include "loader/launcher_data.h"
#include "support/log_capture.h"
#include "ui/launcher_hooks.h"
#include "ui/main_comm_tip_data.h"
#include "update/support/flow_fixture.h"

namespace update_test {
namespace {

using VardelEngine::GameHttpManager;

// kReply carries the odd forms that ReplyFillsTheSettingsPagesAndSwitches checks: an empty
// gm_issue_url, a switch that is the text "yes", a page name given twice, start_id as text and as
// a number, and merge_spid as a number.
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

TEST_F(InitHandshakeTest, QueryGoesToTheChannelAddressOrTheDefault) {
  // The channel's text has the form "address,domain". When it is empty, the address is built from
  // config::domainName; otherwise the part before the comma is queried and the part after it
  // becomes config::configDomainName.
  struct Case {
    std::string initText;
    std::string expectedStart;
    bool https;
  } cases[] = {
      {"",
       "http://cls." + config::domainName + "/and_channel/query.php?plat=and_channel&pkg=1.0.3&asset=1%202&x&device=",
       false},
      {"https://init.example/q.php,example.test",
       "https://init.example/q.php?plat=and_channel&pkg=1.0.3&asset=1%202&x&device=", true},
  };
  config::assetsVersion = "1 2&x";
  for (const Case& c : cases) {
    // Cleared so that the last check of the loop cannot pass on the domain left by the case
    // before.
    config::configDomainName.clear();
    Zad::ChannelAgent::mPcInitUrl = c.initText;
    const std::string address = http().GetInitHttpUrl();
    EXPECT_EQ(address.substr(0, c.expectedStart.size()), c.expectedStart) << address;
    EXPECT_NE(address.find("&os="), std::string::npos);
    EXPECT_EQ(config::useHttps, c.https) << c.initText;
    EXPECT_EQ(config::configDomainName, c.initText.empty() ? config::domainName : "example.test");
  }
}

// Values go in as they are; only what a URL cannot carry is percent-encoded.
TEST_F(InitHandshakeTest, QueryValuesGoInAsTheyAreSaveWhatAURLCannotCarry) {
  // Spaces, "#", control bytes and each byte of non-ASCII UTF-8 text are encoded. "%", "&", "="
  // and "+" pass unchanged, so "50%" does not become "50%25" and a value may contain "&".
  const struct {
    const char* value;
    const char* sent;
  } cases[] = {
      {"1.0.0.20261201", "1.0.0.20261201"},
      {"a+b=c&d", "a+b=c&d"},
      {"50%", "50%"},
      {"x/y?z:@!$'()*,;~", "x/y?z:@!$'()*,;~"},
      {"1 2", "1%202"},
      {"#top", "%23top"},
      {"\t\r\n\x01\x7f", "%09%0D%0A%01%7F"},
      {"版本", "%E7%89%88%E6%9C%AC"},
  };
  for (const auto& c : cases) {
    config::assetsVersion = c.value;
    const std::string address = http().GetInitHttpUrl();
    // 7 is the length of "&asset=". The value is taken up to "&device=" rather than to the next
    // "&", since "a+b=c&d" holds one itself.
    const std::size_t from = address.find("&asset=") + 7;
    EXPECT_EQ(address.substr(from, address.find("&device=") - from), c.sent) << address;
  }
}

TEST_F(InitHandshakeTest, ReplyFillsTheSettingsPagesAndSwitches) {
  server_->SetInitReply(kReply);
  // The reply's gm_issue_url is empty, and an empty value must leave this setting as it is.
  config::gmActIssueUrl = "kept";
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return http().serverAllJson != nullptr; }));
  // The 38 characters end within "&device", before the device's own value.
  EXPECT_EQ(server_->InitQueries().at(0).substr(0, 38), "plat=and_channel&pkg=1.0.3&asset=0&dev");
  EXPECT_EQ(config::assetsURL, server_->ContentUrl());
  EXPECT_EQ(config::assetsURL2, server_->ContentUrl2());
  EXPECT_EQ(config::gmActIssueUrl, "kept");
  // Both page entries are named 一区, so they share one key. The second, with start 5 and no end,
  // leaves the range at 1 to 10.
  ASSERT_EQ(http().serverPageDic.size(), 1u);
  EXPECT_EQ(http().serverPageDic.at("一区").startId, 1);
  EXPECT_EQ(http().serverPageDic.at("一区").endId, 10);
  EXPECT_EQ(http().merge_spid, "7");
  // Three ways to read false: the switch is false, it is the text "yes" instead of a boolean, or
  // it is absent.
  EXPECT_FALSE(http().GetPHPSwitchListState("update_assets"));
  EXPECT_FALSE(http().GetPHPSwitchListState("hide_loading"));
  EXPECT_FALSE(http().GetPHPSwitchListState("audit_version"));

  // Without "param_list" the address stays and every switch reads false.
  EXPECT_TRUE(http().ParseHttpInitJson(R"({"merge_spid":"x"})"));
  EXPECT_EQ(config::assetsURL, server_->ContentUrl());
  EXPECT_FALSE(http().switch_listJson);
  EXPECT_FALSE(http().CheckIsOpenLoadingProgress());
}

// The loading screen reads the progress switch from the player's launcher
// data; each reply sets it anew, and a reply without switches turns it off.
TEST_F(InitHandshakeTest, EachReplyHandsTheProgressSwitchToTheLoadingScreen) {
  // Progress is allowed when update_assets is true and hide_loading is not true. Allowed and not
  // allowed alternate down the table, so a reply that left the earlier value in place would fail
  // its row. The last row shows that a text that does not parse also turns it off.
  const struct {
    const char* reply;
    bool allowed;
  } cases[] = {
      {R"({"param_list":{"switch_list":{"update_assets":true}}})", true},
      {R"({"param_list":{"switch_list":{"update_assets":true,"hide_loading":true}}})", false},
      {R"({"param_list":{"switch_list":{"update_assets":true,"hide_loading":false}}})", true},
      {R"({"param_list":{"switch_list":{"update_assets":false}}})", false},
      {R"({"param_list":{"switch_list":{"update_assets":true}}})", true},
      {R"({"merge_spid":"x"})", false},
      {R"({"param_list":{"switch_list":{"update_assets":true}}})", true},
      {"not json", false},
  };
  test_support::ScopedLogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    (void)http().ParseHttpInitJson(c.reply);
    EXPECT_EQ(VardelEngine::LauncherData::Current()->progressAllowed, c.allowed);
    EXPECT_EQ(VardelEngine::LauncherHooks::ProgressAllowed(), c.allowed);
  }
}

// Switches that are not booleans read false, said once per reply however
// often they are asked.
TEST_F(InitHandshakeTest, NonBooleanSwitchesAreWarnedOncePerReply) {
  // `names` is what the warning must contain. The third row has three bad switches but still one
  // line, which lists them all; a switch list that is not an object gives one line too.
  const struct {
    const char* switches;
    bool hideLoading;
    std::size_t warnings;
    const char* names;
  } cases[] = {
      {R"({"update_assets":true,"hide_loading":true})", true, 0, ""},
      {R"({"update_assets":true,"hide_loading":"yes"})", false, 1, "hide_loading"},
      {R"({"update_assets":true,"hide_loading":"yes","audit_version":1,"audit_version_percent":null})", false, 1,
       "hide_loading, audit_version, audit_version_percent"},
      {R"(["hide_loading"])", false, 1, "not an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    const std::string reply = std::string(R"({"param_list":{"switch_list":)") + c.switches + "}}";
    test_support::ScopedLogCapture log;
    // The same text is parsed twice, and the five rounds of questions add no lines of their own.
    // With one warning per reply, the count is 1 after the first parse and 2 after the second.
    for (std::size_t replies = 1; replies <= 2; ++replies) {
      ASSERT_TRUE(http().ParseHttpInitJson(reply));
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(http().GetPHPSwitchListState("hide_loading"), c.hideLoading);
        EXPECT_FALSE(http().CheckIosAuditShowPercent());
        http().CheckIsOpenLoadingProgress();
      }
      EXPECT_EQ(log.Count("switch_list--->>"), c.warnings * replies);
    }
    if (c.warnings > 0) {
      EXPECT_TRUE(log.Contains(c.names));
    }
  }
}

// Same content version as the server: with no stored update list at all
// (a new install of a package at that version) the list is fetched at once;
// a stored list that cannot be read keeps its dialog.
TEST_F(InitHandshakeTest, TheSameVersionFetchesTheListWhenNoneIsStored) {
  // Version "7" is also what each case sets as held, so the server offers nothing newer and the
  // outcome depends on the stored list alone.
  const std::string reply = R"({"param_list":{"update_url":"${CONTENT_URL}","switch_list":{"update_assets":true}},)"
                            R"("version_info":{"assets_info":{"version":"7"}}})";
  Content("unpackServer.json", R"([{"n":"hero","m":"1","p":"ab/hero.assetbundle","f":0,"s":1}])");
  const struct {
    const char* name;
    const char* stored;  // nullptr: no stored list
    bool fetched;
  } cases[] = {
      {"none stored", nullptr, true},
      {"not a manifest", "<html>", false},
      {"empty file", "", false},
      {"no records", "[]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case leaves a fetched list behind. A nullptr has to mean that no file exists, which is
    // not the same as the empty file of the third case.
    std::filesystem::remove(data_ + "unpackServer.json");
    if (c.stored) Write(data_ + "unpackServer.json", c.stored);
    config::assetsVersion = "7";
    server_->SetInitReply(reply);
    // Finishes and hits add up over the cases, so each case compares with the counts at its start.
    const int finishes = finishes_;
    const int lists = server_->content().Hits("/unpackServer.json");
    ASSERT_TRUE(Handshake([&] { return !Dialogs().empty() || finishes_ > finishes; }));
    EXPECT_EQ(server_->content().Hits("/unpackServer.json"), lists + (c.fetched ? 1 : 0));
    if (c.fetched) {
      EXPECT_TRUE(Dialogs().empty());
      EXPECT_EQ(finishes_, finishes + 1);
      EXPECT_EQ(Read(data_ + "unpackServer.json"), Read(tree_ + "unpackServer.json"));
      continue;
    }
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Title(Dialogs().back()), "网络错误");
    EXPECT_EQ(Message(Dialogs().back()), "资源更新失败");
    // Its retry fetches the list.
    Dialogs().back()->MClick();
    ASSERT_TRUE(RunUntil([&] { return finishes_ > finishes; }));
    // One request in all: none before the dialog, one from its button.
    EXPECT_EQ(server_->content().Hits("/unpackServer.json"), lists + 1);
  }
}

TEST_F(InitHandshakeTest, FailuresOpenARetryDialogWhoseButtonQueriesAgain) {
  // The server error is served for one request only, so the retry gets through although nothing
  // undoes it. In the second case the trailing "HttpError:" of the server's message is not shown
  // to the player.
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
    // A marker address: a refused reply must leave it alone, even where update_url itself is what
    // was refused.
    config::assetsURL = "http://before/";
    server_->SetInitReply(kPlainReply);
    c.fault(*server_);
    ASSERT_TRUE(Handshake([this] { return !Dialogs().empty(); }));
    auto* dialog = Dialogs().back();
    EXPECT_EQ(Title(dialog), c.title);
    EXPECT_EQ(Message(dialog), c.message);
    EXPECT_EQ(config::assetsURL, "http://before/");
    // Undoes the message or the bad reply the case has set, so that the same dialog's button now
    // meets a good server.
    server_->SetInitError("");
    server_->SetInitReply(kPlainReply);
    const int finishes = finishes_;
    dialog->MClick();
    ASSERT_TRUE(RunUntil([&] { return finishes_ == finishes + 1; }));
    EXPECT_EQ(config::assetsURL, server_->ContentUrl());
    EXPECT_TRUE(Dialogs().empty());
  }
}

TEST_F(InitHandshakeTest, AStalledQueryEndsInTheRetryDialog) {
  server_->SetInitReply(kPlainReply);
  // Sends "{" out of a declared 100 bytes and then stalls, for one request only; the retry at the
  // end gets kPlainReply.
  server_->init().Fail("/query.php", {.body = "{", .status = 200, .fault = dev_server::Fault::Stall, .declared = 100},
                       1);
  http().Get_Http_InitInfo();
  // The stall rule runs on the player's clock: a minute of it passes in these frames.
  ASSERT_TRUE(RunUntil([this] {
    // The predicate also moves the clock, one step each time it is polled; a clock left standing
    // would not reach the stall limit.
    clock_.Advance(1);
    return !Dialogs().empty();
  }));
  EXPECT_EQ(Message(Dialogs().back()), "获取服务器列表失败");
  Dialogs().back()->MClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
}

TEST_F(InitHandshakeTest, ARefreshThatMeetsTheServersMessageRetriesTheRefreshOnly) {
  server_->SetInitReply(kReply);
  server_->SetInitError("稍后再试");
  // The refresh has its own entry point, and the dialog's button must repeat that call, not the
  // full handshake.
  http().Get_Http_InitInfoAgain();
  ASSERT_TRUE(RunUntil([this] { return !Dialogs().empty(); }));
  server_->SetInitError("");
  Dialogs().back()->MClick();
  ASSERT_TRUE(RunUntil([this] { return http().serverAllJson != nullptr; }));
  // The extra frames give an update flow that was wrongly started time to raise finishes_ or open
  // a dialog before both are checked.
  Frames(5);
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(finishes_, 0);
}

}  // namespace
}  // namespace update_test
