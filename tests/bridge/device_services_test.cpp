// Device bridges and the network helper through the desktop Java back end.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "bridge/audio_player.h"
#include "bridge/device_tool.h"
#include "bridge/dialog_manager.h"
#include "bridge/network_helper.h"
#include "bridge/support/desktop_bridge.h"
#include "bridge/web_view.h"
#include "core/engine.h"
#include "core/msg_dispatch.h"
#include "core/scheduler.h"
#include "loader/config.h"
#include "platform/files/player_prefs.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "platform/system/reachability.h"
#include "platform/system/system_info.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace Zad {
namespace {

// Same arrangement as for the channel agent: the test ticks the player by hand, and the calls
// recorded during set-up are dropped before the body runs.
class DeviceServicesTest : public ::testing::Test {
 public:
  void SetUp() override {
    backend = testing::DesktopBackend();
    Scheduler::CheckInstance();
    backend->TakeCalls();
  }

  platform::ManualClock clock;
  platform::Player player{&clock};
  std::shared_ptr<testing::CountingDesktopBackend> backend;
};

TEST_F(DeviceServicesTest, EveryVersionQueryQueuesTheVersionCheckMessage) {
  std::vector<std::string> params;
  // The payload has to be a std::string, as any_cast throws for another type.
  VardelEngine::MsgDispatch::AddListener(
      VardelEngine::MsgId{std::string("KOLMASDKLOG")},
      VardelEngine::MsgAction::Lambda([&](const std::any& p) { params.push_back(std::any_cast<std::string>(p)); }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DeviceTool::GetVersion(), platform::Application::version());
  EXPECT_TRUE(params.empty());  // queued, not delivered at once
  for (int i = 0; i < 3; ++i) player.Tick();
  // Three queries give three messages, so repeated ones are not merged.
  EXPECT_EQ(params, std::vector<std::string>(3, "logStartCheckGameVersionClient"));
}

TEST_F(DeviceServicesTest, DesktopDeviceAnswersAreRealValues) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  const std::string id = DeviceTool::GetDeviceID();
  EXPECT_EQ(id, platform::SystemInfo::deviceUniqueIdentifier());
  EXPECT_EQ(id.size(), 32u);
  DeviceTool::SetScreenBrightness(0.4f);
  EXPECT_FLOAT_EQ(DeviceTool::GetScreenBrightness(), 0.4f);
  EXPECT_FLOAT_EQ(DeviceTool::GetNotchScreenHeight(), 0.0f);

  platform::Rect area{1, 2, 3, 4};
  int width = 5, height = 6;
  DeviceTool::GetScreenSafeArea(&area, &width, &height);
  EXPECT_EQ(area, platform::Rect{});
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);

  DeviceTool::Quit();
  EXPECT_TRUE(player.quitRequested());
}

TEST_F(DeviceServicesTest, BestAddressFallsBackPerPartToTheDefaults) {
  // Declared before the configuration is changed, so the folder is removed only after the saved
  // configuration is back in place.
  test_support::TempFolder data;
  const platform::ApplicationConfig saved = platform::Application::config();
  platform::ApplicationConfig config = saved;
  config.persistentDataPath = data.path();
  platform::Application::Configure(config);
  // Reload comes after Configure both here and at the end, so that the preferences are read again
  // under the data path then in force.
  platform::PlayerPrefs::Reload();
  const std::string defaults = config::defaultIP + ":" + config::defaultPort;

  struct Case {
    const char* ip;
    const char* port;
    std::string expected;
  };
  // Address and port fall back separately: an empty address with port 7001 gives the default
  // address followed by :7001, and neither part affects the other.
  const Case cases[] = {
      {"", "", defaults},
      {"", "7001", config::defaultIP + ":7001"},
      {"10.0.0.8", "", "10.0.0.8:" + config::defaultPort},
      {"10.0.0.8", "7001", "10.0.0.8:7001"},
  };
  for (const auto& c : cases) {
    platform::PlayerPrefs::SetString("the_best_ip", c.ip);
    platform::PlayerPrefs::SetString("the_best_port", c.port);
    EXPECT_EQ(NetworkHelper::GetBestIP(), c.expected) << c.ip << " " << c.port;
  }
  platform::Application::Configure(saved);
  platform::PlayerPrefs::Reload();
}

TEST_F(DeviceServicesTest, NetworkStateFollowsTheEngineReachability) {
  EXPECT_TRUE(NetworkHelper::isNetworkReachable());
  // The expectation is derived from the state of the machine running the test, so the kind of
  // connection does not matter. Whatever is neither local network nor carrier data counts as 2g.
  const auto reachability = platform::Reachability::internetReachability();
  const char* expected = reachability == platform::NetworkReachability::ReachableViaLocalAreaNetwork     ? "wifi"
                         : reachability == platform::NetworkReachability::ReachableViaCarrierDataNetwork ? "4g"
                                                                                                         : "2g";
  EXPECT_EQ(NetworkHelper::GetNetworkState(), expected);
  EXPECT_EQ(NetworkHelper::isLocalAreaNetwork(),
            reachability == platform::NetworkReachability::ReachableViaLocalAreaNetwork);
}

TEST_F(DeviceServicesTest, DialogButtonsRunTheirOwnCallbackOnTheMainThread) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  std::vector<std::string> picked;
  DialogManager::ShowConfirm(
      "T", "M", "Yes", [&] { picked.push_back("yes"); }, "No", [&] { picked.push_back("no"); });
  const auto calls = backend->TakeCalls();
  ASSERT_EQ(calls.size(), 1u);
  auto cancel = std::get<std::shared_ptr<platform::JavaProxy>>(calls[0].args[5]);
  auto confirm = std::get<std::shared_ptr<platform::JavaProxy>>(calls[0].args[3]);
  EXPECT_NE(cancel, confirm);
  cancel->Invoke("onPick", {});
  EXPECT_TRUE(picked.empty());
  player.Tick();
  EXPECT_EQ(picked, std::vector<std::string>{"no"});

  DialogManager::ShowMessage("T", "M", "OK", nullptr);
  std::get<std::shared_ptr<platform::JavaProxy>>(backend->TakeCalls()[0].args[3])->Invoke("onPick", {});
  player.Tick();  // no callback: nothing happens
  EXPECT_EQ(picked.size(), 1u);
}

TEST_F(DeviceServicesTest, PlaybackEndRunsTheLatestCompletionAction) {
  int first = 0, second = 0;
  // The desktop ends playback at once, so both completions are queued.
  AudioPlayer::Play("file:///a.amr", [&] { ++first; });
  // Replaces the completion action before the first completion has run. Both queued completions
  // then read the current action, so the first counter stays at 0 and the second reaches 2.
  AudioPlayer::Play("file:///b.amr", [&] { ++second; });
  player.Tick();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
  // Two playbacks share one listener, which is handed to Java a single time.
  EXPECT_EQ(backend->Count("setListener"), 1);
  // The action refers to local counters and must not remain in the static listener.
  AudioPlayer::audioPlayerListener->CompleteDelegate = nullptr;
}

TEST_F(DeviceServicesTest, WebViewOpensOnlyWebAddresses) {
  test_support::ScopedLogCapture capture;
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://notice.vardel.test/a", true}, {"HTTPS://notice.vardel.test/a", true},
      {"http://notice.vardel.test/a", true},  {"Http://notice.vardel.test/a", true},
      {"file:///etc/passwd", false},          {"javascript:alert(1)", false},
      {"intent://scan#Intent;end", false},    {"https:notice.vardel.test", false},
      {"httpx://notice.vardel.test", false},  {"", false},
  };
  for (const auto& c : cases) {
    backend->TakeCalls();
    EXPECT_EQ(WebView::Open(c.url), c.opened) << c.url;
    EXPECT_EQ(backend->TakeCalls().size(), c.opened ? 1u : 0u) << c.url;
  }
  EXPECT_TRUE(capture.Contains("WebView refused an address that is not http(s): scheme \"javascript\""));
}

}  // namespace
}  // namespace Zad
