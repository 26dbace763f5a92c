#include "bridge/game_sdk_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/channel_agent.h"
#include "bridge/support/desktop_bridge.h"
#include "core/logger_helper.h"
#include "core/scheduler.h"
#include "platform/java/desktop_java_backend.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "platform/system/crash_reporter.h"
#include "support/log_capture.h"
#include "support/saved_settings.h"
#include "support/temp_folder.h"

namespace {

using platform::CrashReporter;
using Zad::ChannelAgent;

// Crash-reporter calls made since the fixture started.
class GameSdkManagerTest : public ::testing::Test {
 public:
  void SetUp() override {
    backend = Zad::testing::DesktopBackend();
    savedConfig = platform::Application::config();
    platform::ApplicationConfig config = savedConfig;
    config.persistentDataPath = data.path();
    platform::Application::Configure(config);
    crashCallsBefore = CrashReporter::Calls().size();
    GameSdkManager::Hooks()->openLoadingPanel = [this] { ++panelsOpened; };
    manager = GameSdkManager::_instance();
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    VardelEngine::LoggerHelper::SetDemoBuild(false);
    platform::Application::Configure(savedConfig);
  }

  // Copies the whole record and drops the first crashCallsBefore entries: with 4 calls at SetUp
  // and 6 now, the last two are returned.
  std::vector<std::string> NewCrashCalls() const {
    auto calls = CrashReporter::Calls();
    return {calls.begin() + static_cast<std::ptrdiff_t>(crashCallsBefore), calls.end()};
  }

  test_support::SavedSettings settings;  // first: restored after everything else
  test_support::TempFolder data;
  // Declared ahead of the player, which holds a pointer to it, so that the clock is destroyed
  // after the player.
  platform::ManualClock clock;
  platform::Player player{&clock};
  std::shared_ptr<Zad::testing::CountingDesktopBackend> backend;
  platform::ApplicationConfig savedConfig;
  std::size_t crashCallsBefore = 0;
  int panelsOpened = 0;
  GameSdkManager* manager = nullptr;
};

TEST_F(GameSdkManagerTest, InitStartsTheSdkOnceAndTheInitialisedReportContinuesTheBoot) {
  test_support::ScopedLogCapture capture;
  // Compared as a difference, so that starts counted before this test do not matter.
  const int before = backend->Count("initialize");
  manager->Init();
  manager->Init();
  EXPECT_EQ(backend->Count("initialize"), before + 1);
  // True before any tick: the flag says that the start call was made, not that the SDK has
  // answered.
  EXPECT_TRUE(manager->isCallInitialize());

  player.Tick();  // the desktop SDK's "initialised" runs as a posted task
  EXPECT_EQ(panelsOpened, 1);
  EXPECT_TRUE(capture.Contains("SDK InitializedCallback--------------->>>True"));
  EXPECT_EQ(manager->BuglyAppID(), std::string(VardelEngine::BuildSettings::kCrashReportAppId));
  // The full list is compared, so order counts as well: the settings come before Init and the
  // exception handler after it.
  EXPECT_EQ(NewCrashCalls(), (std::vector<std::string>{"SetDebugMode(false)", "SetDefaults(, <none>, , 0)",
                                                       "Init(4be0c6f2a1)", "EnableUncaughtExceptionHandler()"}));
  EXPECT_TRUE(CrashReporter::IsInitialized());

  manager->SetBuglyUserId("10001");
  EXPECT_EQ(NewCrashCalls().back(), "SetUserId(10001)");
}

TEST_F(GameSdkManagerTest, FailedInitializeIsNotCountedAsStarted) {
  // SetAnswer hands back the answer it replaces, which is kept so that it can be reinstalled
  // below.
  auto previous = platform::DesktopJavaBackend::SetAnswer(
      "com.zad.channel.ChannelAgent", "initialize",
      [](const platform::JavaCall&) -> platform::JavaValue { throw platform::JavaException("sdk not ready"); });
  // The Java exception passes through Init to the caller and the started flag stays false, which
  // is what lets a later Init try again.
  EXPECT_THROW(manager->Init(), platform::JavaException);
  EXPECT_FALSE(manager->isCallInitialize());
  platform::DesktopJavaBackend::SetAnswer("com.zad.channel.ChannelAgent", "initialize", std::move(previous));
  manager->Init();
  EXPECT_TRUE(manager->isCallInitialize());
}

TEST_F(GameSdkManagerTest, AFailedSdkStillContinuesTheBootAndASecondReportIsIgnored) {
  test_support::ScopedLogCapture capture;
  // Called directly rather than through the listener, so no tick is needed.
  manager->InitializedCallback(false);
  EXPECT_EQ(panelsOpened, 1);
  EXPECT_TRUE(capture.Contains("SDK InitializedCallback--------------->>>False"));
  EXPECT_FALSE(manager->BuglyAppID().empty());

  // A later report changes nothing, even one that says success after a failure: no second panel
  // and no further crash-reporter calls.
  const std::size_t crashCalls = NewCrashCalls().size();
  manager->InitializedCallback(true);
  EXPECT_EQ(panelsOpened, 1);
  EXPECT_EQ(NewCrashCalls().size(), crashCalls);
  EXPECT_TRUE(capture.Contains("InitializedCallback again: ignored"));
}

TEST_F(GameSdkManagerTest, CrashReportingThatFailsToStartStaysOff) {
  // The record folder would have to be made under a plain file.
  std::ofstream(data.path() + "/file") << "x";
  platform::ApplicationConfig config = platform::Application::config();
  config.persistentDataPath = data.path() + "/file";
  platform::Application::Configure(config);

  test_support::ScopedLogCapture capture;
  manager->InitBugly();
  // An empty app id is how a failed start shows; SetBuglyUserId then makes no reporter call.
  EXPECT_TRUE(manager->BuglyAppID().empty());
  EXPECT_TRUE(capture.Contains("InitBugly faile!crash record folder"));
  // Counted after the failed start, so calls made during that attempt are not held against
  // SetBuglyUserId.
  const std::size_t crashCalls = NewCrashCalls().size();
  manager->SetBuglyUserId("10001");
  EXPECT_EQ(NewCrashCalls().size(), crashCalls);
}

TEST_F(GameSdkManagerTest, AnEmptyAppIdDisablesCrashReporting) {
  // Static as well; TearDown sets it back to the build setting.
  GameSdkManager::CrashReportAppId.clear();
  manager->InitBugly();
  EXPECT_TRUE(manager->BuglyAppID().empty());
  EXPECT_TRUE(NewCrashCalls().empty());
}

TEST_F(GameSdkManagerTest, ChannelFallsBackToTheDemoChannelOnlyInDemoBuilds) {
  // Order of choice: a set channel id wins, then "as1" in a demo build, otherwise the text is
  // empty.
  EXPECT_EQ(manager->GetChannel(), "");
  VardelEngine::LoggerHelper::SetDemoBuild(true);
  EXPECT_EQ(manager->GetChannel(), "as1");
  ChannelAgent::mPcChannelID = "pc01";
  EXPECT_EQ(manager->GetChannel(), "pc01");
}

TEST_F(GameSdkManagerTest, NotificationsGoToTheGameHandlersAndLoginTextsAreNotLogged) {
  test_support::ScopedLogCapture capture;
  const auto& listener = ChannelAgent::channelListener;
  listener->Invoke("onLogin", {std::string("{\"token\":\"SECRET\"}")});
  player.Tick();  // no handler yet: logged and dropped
  // The log gives the length in place of the text: {"token":"SECRET"} has 18 characters.
  EXPECT_TRUE(capture.Contains("SDK LoginCallback-------------->>><18 chars>"));
  EXPECT_FALSE(capture.Contains("SECRET"));

  std::vector<std::string> seen;
  manager->SetLoginCallbackPart(GameSdkManager::LoginPart::Lambda([&](const std::string& s) { seen.push_back(s); }));
  manager->SetLogoutCallbackPart(GameSdkManager::ActionPart::Lambda([&] { seen.push_back("logout"); }));
  manager->SetExitCallbackPart(GameSdkManager::ActionPart::Lambda([&] { seen.push_back("exit"); }));
  manager->SetCommonCallBackPart(GameSdkManager::CommonPart::Lambda(
      [&](const std::string& k, const std::string& v) { seen.push_back(k + "=" + v); }));
  listener->Invoke("onLogin", {std::string("{\"token\":\"SECRET\"}")});
  listener->Invoke("onLogout", {});
  listener->Invoke("onExit", {});
  listener->Invoke("onCommonSToU", {std::string("pay"), std::string("ok")});
  player.Tick();
  // One tick delivers all four in the order they were raised, and the login handler gets the full
  // text that the log withholds.
  EXPECT_EQ(seen, (std::vector<std::string>{"{\"token\":\"SECRET\"}", "logout", "exit", "pay=ok"}));
  EXPECT_TRUE(capture.Contains("SDK LogoutCallback--------------->>>"));
  EXPECT_TRUE(capture.Contains("SDK ExitCallback--------------->>>"));
  // The key is logged as it is, the value only by length: "ok" gives 2.
  EXPECT_TRUE(capture.Contains("CommonCallBack Success!!!!key=pay<---->value=<2 chars>"));

  // A null handler removes the old one, so the next login leaves the list at four entries.
  manager->SetLoginCallbackPart(nullptr);
  listener->Invoke("onLogin", {std::string("x")});
  player.Tick();
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(GameSdkManagerTest, DestroyingTheManagerUnsubscribesIt) {
  test_support::ScopedLogCapture capture;
  // Destroyed at once, not at the end of a frame, so the manager is already unsubscribed when the
  // next line raises a logout. The fixture's `manager` must not be used after this.
  platform::DestroyImmediate(manager->gameObject());
  ChannelAgent::channelListener->Invoke("onLogout", {});
  player.Tick();
  EXPECT_FALSE(capture.Contains("SDK LogoutCallback"));
  EXPECT_NE(GameSdkManager::_instance(), nullptr);  // a new one on next use
}

TEST_F(GameSdkManagerTest, QueriesForwardToTheChannelAndTheDevice) {
  test_support::ScopedLogCapture capture;
  ChannelAgent::mPcReportUrl = "http://127.0.0.1:9/r";
  EXPECT_EQ(GameSdkManager::GetGameReportUrl(), "http://127.0.0.1:9/r");
  EXPECT_TRUE(capture.Contains("initlog:gamereporturl:http://127.0.0.1:9/r"));
  EXPECT_FALSE(GameSdkManager::GetIsUseObb());
  EXPECT_EQ(manager->GetVersion(), platform::Application::version());
  const float battery = manager->getBatteryPercent();
  EXPECT_TRUE(battery == -1.0f || (battery >= 0.0f && battery <= 1.0f)) << battery;
}

}  // namespace
