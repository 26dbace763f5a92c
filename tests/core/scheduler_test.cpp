/*
 * Checks the order, timing and lifetime of callbacks handed to the scheduler, which run as a
 * platform player ticks. The fixture has a player and creates the scheduler before each test;
 * callbacks append tags to a shared list, which the test compares with the expected order after a
 * Tick(). Time moves only through the manual clock, so delays are exact. The component has to
 * exist before work is submitted, since creating it drops earlier submissions. The last tests
 * cover a change of player and having none.
 */
#include "core/scheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/logger_helper.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace Zad {
namespace {

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override { scheduler = Scheduler::Instance(); }
  std::function<void()> Record(const std::string& tag) {
    return [this, tag] { seen.push_back(tag); };
  }

  platform::ManualClock clock;
  // Built on the address of clock and therefore declared after it: members are destroyed in
  // reverse order, so the clock outlives the player.
  platform::Player player{&clock};
  Scheduler* scheduler = nullptr;
  std::vector<std::string> seen;
};

TEST_F(SchedulerTest, InstanceIsOnePersistentObject) {
  ASSERT_NE(scheduler, nullptr);
  EXPECT_EQ(scheduler->gameObject()->name(), "Scheduler");
  EXPECT_TRUE(scheduler->gameObject()->dontDestroyOnLoad());
  EXPECT_EQ(Scheduler::Instance(), scheduler);
}

// Posted before next-frame before due timed tasks, each in submission order;
// a Delay() issued while tasks run waits for the following step.
TEST_F(SchedulerTest, StepOrder) {
  Scheduler::Delay(Record("b"));
  Scheduler::PostTask(Record("a"));
  // Submitted before "b2" yet expected after it: an explicit delay of 0 makes this a timed task
  // that is already due, not a next-frame one.
  Scheduler::Delay(Record("c"), 0);
  Scheduler::PostTask(Record("a2"));
  Scheduler::Delay([this] {
    seen.push_back("b2");
    Scheduler::Delay(Record("next"));
  });
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "a2", "b", "b2", "c"}));
  seen.clear();
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"next"}));
}

// Timed tasks follow real time, not the scaled game time.
TEST_F(SchedulerTest, TimedTaskRunsInTheFirstStepAfterItsDelay) {
  // With the scale at 0 game time stands still, so a task that becomes due here can only have
  // counted real time.
  platform::Time::set_timeScale(0);
  Scheduler::Delay(Record("late"), 0.5f);
  Scheduler::Delay(Record("early"), 0.2f);
  clock.Advance(0.3);
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"early"}));
  // 0.3 + 0.19 = 0.49 s, just short of 0.5; the 0.02 that follows makes 0.51, so "late" belongs to
  // the third step.
  clock.Advance(0.19);
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"early"}));
  clock.Advance(0.02);
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"early", "late"}));
  player.Tick();
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(SchedulerTest, FailingTaskIsReportedAndTheNextRuns) {
  test_support::ScopedLogCapture capture;
  Scheduler::PostTask([] { throw std::runtime_error("task broke"); });
  Scheduler::PostTask(Record("after"));
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"after"}));
  EXPECT_TRUE(capture.Contains("std::runtime_error: task broke"));
  player.Tick();
  EXPECT_EQ(capture.Count("task broke"), 1u);
}

TEST_F(SchedulerTest, FailingFrameListenerIsDroppedAfterOneFailure) {
  test_support::ScopedLogCapture capture;
  int calls = 0;
  Scheduler::AddFrameListener([&] {
    ++calls;
    throw VardelEngine::TracedError("listener broke");
  });
  Scheduler::AddFrameListener(Record("steady"));
  player.Tick();
  player.Tick();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"steady", "steady"}));
  EXPECT_EQ(capture.Count("listener broke"), 1u);
}

// Listeners that remove themselves or the next one, or remove a handle twice,
// leave the walk intact.
TEST_F(SchedulerTest, FrameListenerRemovalDuringTheWalk) {
  // Declared ahead of the lambda, which captures both by reference: self gets its value only when
  // AddFrameListener returns, and victim later still, but both are set before the first Tick()
  // calls the listener.
  Scheduler::FrameListenerHandle self, victim;
  self = Scheduler::AddFrameListener([&] {
    seen.push_back("self");
    Scheduler::RemoveFrameListener(self);
    Scheduler::RemoveFrameListener(victim);
    Scheduler::RemoveFrameListener(victim);
  });
  victim = Scheduler::AddFrameListener(Record("victim"));
  Scheduler::AddFrameListener(Record("last"));
  player.Tick();
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"self", "last", "last"}));
  Scheduler::RemoveFrameListener(self);
  Scheduler::RemoveFrameListener(nullptr);
}

// A task that destroys the scheduler empties every list without harm; tasks
// submitted before a new component exists are dropped when it is created.
TEST_F(SchedulerTest, DestroyAndRecreateEmptyTheLists) {
  Scheduler::AddFrameListener(Record("frame"));
  // The component goes away while its own batch is running. "same-batch", already part of that
  // batch, is still expected to run; "dropped" and the frame listener are not heard again.
  Scheduler::PostTask([this] { platform::DestroyImmediate(scheduler->gameObject()); });
  Scheduler::PostTask(Record("same-batch"));
  Scheduler::Delay(Record("dropped"), 5);
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"frame", "same-batch"}));
  Scheduler::PostTask(Record("before-create"));
  Scheduler* again = Scheduler::Instance();
  ASSERT_NE(again, nullptr);
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"frame", "same-batch"}));
}

// Never returns by itself: each resume records one step and suspends at co_yield, so the number of
// steps shows how often it was resumed.
platform::Routine Counter(std::vector<std::string>* seen) {
  for (int i = 0;; ++i) {
    seen->push_back("step" + std::to_string(i));
    co_yield nullptr;
  }
}

TEST_F(SchedulerTest, RoutinesRunOnTheSchedulerUntilStopped) {
  platform::RoutineHandle handle = Scheduler::RunRoutine(Counter(&seen));
  ASSERT_TRUE(handle.Valid());
  player.Tick();
  Scheduler::StopShcRoutine(handle);
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"step0", "step1"}));
}

// The lists belong to the running player: what one player left behind never
// runs in the next, and its listener handles stay harmless.
TEST(SchedulerPerPlayerTest, ANewPlayerStartsWithEmptyLists) {
  platform::ManualClock clock;
  std::vector<std::string> seen;
  Scheduler::FrameListenerHandle old;
  {
    platform::Player first(&clock);
    // The component is made first, so that the work below really enters the first player's lists
    // and isn't dropped by a later creation.
    Scheduler::CheckInstance();
    old = Scheduler::AddFrameListener([&] { seen.push_back("old listener"); });
    Scheduler::Delay([&] { seen.push_back("old task"); });
    Scheduler::PostTask([&] { seen.push_back("old post"); });
  }
  platform::Player second(&clock);
  Scheduler* scheduler = Scheduler::Instance();
  ASSERT_NE(scheduler, nullptr);
  // The handle comes from the destroyed player; removing it must not disturb the second player's
  // list, and the new listener then proves that this list is being walked.
  Scheduler::RemoveFrameListener(old);
  Scheduler::AddFrameListener([&] { seen.push_back("new listener"); });
  second.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"new listener"}));
}

TEST(SchedulerWithoutPlayerTest, InstanceIsNone) {
  EXPECT_EQ(Scheduler::Instance(), nullptr);
  EXPECT_FALSE(Scheduler::RunRoutine(platform::Routine()).Valid());
  // Nowhere to run: dropped, and the handle is already removed.
  bool ran = false;
  Scheduler::PostTask([&] { ran = true; });
  Scheduler::Delay([&] { ran = true; });
  Scheduler::RemoveFrameListener(Scheduler::AddFrameListener([&] { ran = true; }));
  platform::ManualClock clock;
  platform::Player player(&clock);
  // Only with a player and a component could anything kept from above run, so ran staying false
  // shows that nothing was carried over.
  Scheduler::CheckInstance();
  player.Tick();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace Zad
