// Notifications from foreign threads through the desktop back end: every one
// is raised on the main thread, once, in order per thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bridge/audio_player.h"
#include "bridge/channel_agent.h"
#include "bridge/dialog_manager.h"
#include "core/scheduler.h"
#include "platform/application.h"
#include "platform/player.h"

namespace Zad {
namespace {

// Each thread posts 2000 common notifications, 8000 in total, plus one completion and one pick for
// every hundredth item.
constexpr int kThreads = 4;
constexpr int kItems = 2000;

TEST(ChannelAgentThreadsTest, NotificationsFromManyThreadsRunOnTheMainThreadInOrder) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  // The handlers below ask IsMainThread, so the thread that ticks the player has to be marked
  // before anything is posted.
  platform::Application::MarkMainThread();
  Scheduler::CheckInstance();

  // One slot per worker and a last one, index 4, for the call made from the main thread itself.
  // The key of a notification is its slot and the value its sequence number.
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

  // A worker counts itself out after its last post, so the tick loop ends only once everything has
  // been posted.
  std::atomic<int> running{kThreads};
  std::vector<std::thread> javaThreads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied because the loop changes it, and copying the shared pointer
    // keeps the button listener alive for the worker.
    javaThreads.emplace_back([t, &running, dialogButton] {
      for (int i = 0; i < kItems; ++i) {
        ChannelAgent::channelListener->Invoke("onCommonSToU", {std::to_string(t), std::to_string(i)});
        if (i % 100 == 0) {
          AudioPlayer::audioPlayerListener->Invoke("onComplete", {});
          dialogButton->Invoke("onPick", {});
        }
      }
      --running;
    });
  }
  // A synchronous callback: Java calling back on the thread that called it.
  ChannelAgent::channelListener->Invoke("onCommonSToU", {std::to_string(kThreads), std::string("0")});
  while (running.load() > 0) player.Tick();
  for (auto& thread : javaThreads) thread.join();
  // Runs what was posted after the last tick of the loop had emptied the queue.
  player.Tick();

  EXPECT_EQ(offMain, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(received[static_cast<std::size_t>(t)].size(), static_cast<std::size_t>(kItems)) << t;
    for (int i = 0; i < kItems; ++i) ASSERT_EQ(received[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], i);
  }
  EXPECT_EQ(received[kThreads], std::vector<int>{0});
  // i % 100 is zero for 0, 100, up to 1900: 20 times per thread, 80 in all.
  EXPECT_EQ(completions, kThreads * kItems / 100);
  EXPECT_EQ(picks, kThreads * kItems / 100);
  ChannelAgent::CommonEvent -= onCommon;
  // The listener outlives this test, while its delegate refers to local counters.
  AudioPlayer::audioPlayerListener->CompleteDelegate = nullptr;
}

}  // namespace
}  // namespace Zad
