// Notifications from foreign threads through the desktop back end: every one
// is raised on the main thread, once, in order per thread.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "bridge/audio_player.h"
#include "bridge/channel_agent.h"
#include "bridge/dialog_manager.h"
#include "core/scheduler.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "support/worker_threads.h"

namespace Zad {
namespace {

// Each thread posts 2000 common notifications, 8000 in total, plus one completion and one pick for
// every hundredth item.
constexpr int kThreads = 4;
constexpr int kItems = 2000;

TEST(ChannelAgentThreadsTest, NotificationsFromManyThreadsRunOnTheMainThreadInOrder) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  platform::Application::MarkMainThread();
  Scheduler::CheckInstance();

  std::vector<std::vector<int>> received(kThreads + 1);
  int offMain = 0;
  int completions = 0;
  auto onCommon = platform::Delegate<void(const std::string&, const std::string&)>::Lambda(
      [&](const std::string& key, const std::string& value) {
        if (!platform::Application::IsMainThread()) ++offMain;
        received[static_cast<std::size_t>(std::stoi(key))].push_back(std::stoi(value));
      });
  ChannelAgent::CommonEvent += onCommon;
  AudioPlayer::audioPlayerListener->CompleteDelegate = [&] {
    if (!platform::Application::IsMainThread()) ++offMain;
    ++completions;
  };
  int picks = 0;
  auto dialogButton = std::make_shared<DialogManager::DialogListener>([&] {
    if (!platform::Application::IsMainThread()) ++offMain;
    ++picks;
  });

  // A synchronous callback: Java calling back on the thread that called it.
  ChannelAgent::channelListener->Invoke("onCommonSToU", {std::to_string(kThreads), std::string("0")});
  test_support::TickWhileWorkersRun(player, kThreads, [dialogButton](int t) {
    for (int i = 0; i < kItems; ++i) {
      ChannelAgent::channelListener->Invoke("onCommonSToU", {std::to_string(t), std::to_string(i)});
      if (i % 100 == 0) {
        AudioPlayer::audioPlayerListener->Invoke("onComplete", {});
        dialogButton->Invoke("onPick", {});
      }
    }
  });

  EXPECT_EQ(offMain, 0);
  EXPECT_EQ(test_support::FirstOutOfOrder(std::span(received).first(kThreads), kItems), "");
  EXPECT_EQ(received[kThreads], std::vector<int>{0});
  EXPECT_EQ(completions, kThreads * kItems / 100);
  EXPECT_EQ(picks, kThreads * kItems / 100);
  ChannelAgent::CommonEvent -= onCommon;
  AudioPlayer::audioPlayerListener->CompleteDelegate = nullptr;
}

}  // namespace
}  // namespace Zad
