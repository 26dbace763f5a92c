#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/scheduler.h"
#include "platform/application.h"
#include "platform/player.h"

namespace Zad {
namespace {

constexpr int kThreads = 8;
constexpr int kItems = 10000;

// Eight workers post 10,000 tasks each while the main thread steps the
// scheduler: every task runs once, on the main thread, in order per worker.
TEST(SchedulerThreadsTest, EveryPostedTaskRunsOnceInOrderPerThread) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  ASSERT_NE(Scheduler::Instance(), nullptr);

  std::vector<std::vector<int>> ran(kThreads);
  int offMain = 0;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t, &ran, &offMain, &running] {
      for (int i = 0; i < kItems; ++i) {
        Scheduler::PostTask([t, i, &ran, &offMain] {
          if (!platform::Application::IsMainThread()) ++offMain;
          ran[t].push_back(i);
        });
      }
      --running;
    });
  }
  while (running.load() > 0) player.Tick();
  for (auto& worker : workers) worker.join();
  player.Tick();

  EXPECT_EQ(offMain, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(ran[t].size(), static_cast<std::size_t>(kItems)) << "thread " << t;
    for (int i = 0; i < kItems; ++i) ASSERT_EQ(ran[t][i], i) << "thread " << t;
  }
}

}  // namespace
}  // namespace Zad
