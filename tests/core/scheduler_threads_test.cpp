#include <gtest/gtest.h>

#include <vector>

#include "core/scheduler.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "support/worker_threads.h"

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
  test_support::TickWhileWorkersRun(player, kThreads, [&ran, &offMain](int t) {
    for (int i = 0; i < kItems; ++i) {
      Scheduler::PostTask([t, i, &ran, &offMain] {
        if (!platform::Application::IsMainThread()) ++offMain;
        ran[t].push_back(i);
      });
    }
  });

  EXPECT_EQ(offMain, 0);
  EXPECT_EQ(test_support::FirstOutOfOrder(ran, kItems), "");
}

}  // namespace
}  // namespace Zad
