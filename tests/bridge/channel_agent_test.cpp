// The channel agent and the device bridges through the desktop Java back end.
#include "bridge/channel_agent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/support/bridge_call_table.h"
#include "bridge/support/desktop_bridge.h"
#include "core/logger_helper.h"
#include "core/scheduler.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "support/saved_settings.h"

namespace Zad {
namespace {

using platform::JavaValue;

class ChannelAgentTest : public ::testing::Test {
 public:
  void SetUp() override {
    backend = testing::DesktopBackend();
    Scheduler::CheckInstance();
    backend->TakeCalls();
  }
  void TearDown() override { VardelEngine::LoggerHelper::SetDemoBuild(false); }

  test_support::SavedSettings settings;  // first: restored after everything else
  // The clock comes before the player, which keeps its address: members are built in this order
  // and destroyed in reverse.
  platform::ManualClock clock;
  platform::Player player{&clock};
  std::shared_ptr<testing::CountingDesktopBackend> backend;
  std::vector<std::string> logins;
  void OnLogin(const std::string& json) { logins.push_back(json); }
};

TEST_F(ChannelAgentTest, EachOperationMakesItsJavaCall) {
  test_support::ScopedLogCapture quiet;
  for (const auto& c : testing::BridgeCallTable()) {
    backend->TakeCalls();
    c.call();
    // Only the last call is compared, because an operation may first have to obtain the agent and
    // hand it the listener, which are Java calls too. The assertion on emptiness must stop the
    // test, since back() on an empty vector is undefined.
    const auto calls = backend->TakeCalls();
    ASSERT_FALSE(calls.empty()) << c.name;
    const auto& last = calls.back();
    EXPECT_EQ(testing::FormatCall(last.className, last.method, last.args), c.expected) << c.name;
  }
}

TEST_F(ChannelAgentTest, TheAgentIsObtainedAndGivenTheListenerOnce) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  ChannelAgent::GetChannelID();
  ChannelAgent::CommonUToS(ChannelUserInfo{}, "logStartCheckGameVersionClient", "1");
  ChannelAgent::GetSdkInfo("cldir");
  EXPECT_EQ(backend->Count("getInstance"), 1);
  EXPECT_EQ(backend->Count("setEventListener"), 1);
}

TEST_F(ChannelAgentTest, DesktopAnswersComeFromTheDesktopFields) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  ChannelAgent::mPcChannelID = "pc01";
  ChannelAgent::mPcInitUrl = "http://127.0.0.1:9/init,init.vardel.test";
  ChannelAgent::mPcReportUrl = "http://127.0.0.1:9/report";
  EXPECT_EQ(ChannelAgent::GetChannelID(), "pc01");
  EXPECT_EQ(ChannelAgent::GetInitUrl(), "http://127.0.0.1:9/init,init.vardel.test");
  EXPECT_EQ(ChannelAgent::GetSdkInfo("gamereporturl"), "http://127.0.0.1:9/report");
  EXPECT_EQ(ChannelAgent::GetSdkInfo("cldir"), "");
  EXPECT_FALSE(ChannelAgent::CheckUseObb());
}

TEST_F(ChannelAgentTest, DesktopInitializeReportsSuccessOnTheNextStep) {
  std::vector<bool> states;
  // The delegate is kept in a variable so that the same one can be taken off the event again. Its
  // lambda refers to a local vector, so it must not stay subscribed after the test returns.
  auto onInit = platform::Delegate<void(bool)>::Lambda([&states](bool state) { states.push_back(state); });
  ChannelAgent::InitializedEvent += onInit;
  ChannelAgent::Initialize();
  // Initialize only queues the result. Raising the event inside the call would fail here.
  EXPECT_TRUE(states.empty());
  player.Tick();
  EXPECT_EQ(states, std::vector<bool>{true});
  ChannelAgent::InitializedEvent -= onInit;
}

TEST_F(ChannelAgentTest, NotificationsReachTheSubscribersPresentWhenTheirTaskRuns) {
  const auto handler = platform::Delegate<void(const std::string&)>(this, &ChannelAgentTest::OnLogin);
  const auto& listener = ChannelAgent::channelListener;

  listener->Invoke("onLogin", {std::string("lost")});
  player.Tick();  // no subscriber when it runs: dropped
  // The queued task has already run and found nobody, so subscribing now and ticking again brings
  // nothing back.
  ChannelAgent::LoginEvent += handler;
  player.Tick();
  EXPECT_TRUE(logins.empty());

  // Unsubscribing first means both notifications are posted while the event has no handler. They
  // still arrive, because the subscribers are looked up when the task runs, not when it is posted.
  ChannelAgent::LoginEvent -= handler;
  listener->Invoke("onLogin", {std::string("first")});
  listener->Invoke("onLogin", {JavaValue{}});  // a null text from Java
  ChannelAgent::LoginEvent += handler;         // between posting and running
  player.Tick();
  // Posting order is kept, and the null text arrives as an empty string.
  EXPECT_EQ(logins, (std::vector<std::string>{"first", ""}));
  ChannelAgent::LoginEvent -= handler;
}

TEST_F(ChannelAgentTest, EveryNotificationRaisesItsEvent) {
  std::vector<std::string> seen;
  auto onInit = platform::Delegate<void(bool)>::Lambda([&](bool s) { seen.push_back(s ? "init:true" : "init:false"); });
  auto onLogout = platform::Delegate<void()>::Lambda([&] { seen.push_back("logout"); });
  auto onExit = platform::Delegate<void()>::Lambda([&] { seen.push_back("exit"); });
  auto onCommon = platform::Delegate<void(const std::string&, const std::string&)>::Lambda(
      [&](const std::string& k, const std::string& v) { seen.push_back(k + "=" + v); });
  ChannelAgent::InitializedEvent += onInit;
  ChannelAgent::LogoutEvent += onLogout;
  ChannelAgent::ExitEvent += onExit;
  ChannelAgent::CommonEvent += onCommon;

  test_support::ScopedLogCapture capture;
  const auto& listener = ChannelAgent::channelListener;
  listener->Invoke("onInitialized", {false});
  listener->Invoke("onLogout", {});
  listener->Invoke("onCommonSToU", {std::string("k"), std::string("v")});
  listener->Invoke("onExit", {});
  // A name the listener does not know raises no event and does not disturb the others. It only
  // leaves a warning in the log.
  listener->Invoke("onSomethingElse", {});
  player.Tick();
  player.Tick();  // worker-thread style warnings are flushed a frame later
  EXPECT_EQ(seen, (std::vector<std::string>{"init:false", "logout", "k=v", "exit"}));
  EXPECT_TRUE(capture.Contains("no such notification onSomethingElse"));

  ChannelAgent::InitializedEvent -= onInit;
  ChannelAgent::LogoutEvent -= onLogout;
  ChannelAgent::ExitEvent -= onExit;
  ChannelAgent::CommonEvent -= onCommon;
}

TEST_F(ChannelAgentTest, PayLogsTheOrderIdByLengthOutsideDemoBuilds) {
  test_support::ScopedLogCapture capture;
  ChannelAgent::Pay(ChannelUserInfo{}, "ORDER-SECRET-1", "p", 1.5);
  // ORDER-SECRET-1 has 14 characters, so the log shows that length in place of the id.
  EXPECT_TRUE(capture.Contains("支付流程11=<14 chars>"));
  EXPECT_FALSE(capture.Contains("ORDER-SECRET-1"));

  // The demo flag is static. TearDown switches it off again, even when an expectation below fails.
  VardelEngine::LoggerHelper::SetDemoBuild(true);
  ChannelAgent::Pay(ChannelUserInfo{}, "ORDER-SECRET-1", "p", 1.5);
  EXPECT_TRUE(capture.Contains("支付流程11=ORDER-SECRET-1"));
}

}  // namespace
}  // namespace Zad
