/*
 * Checks tasks that wrap a coroutine run by a component, driven frame by frame on a clock the
 * tests advance by hand. StartRoutine hands the coroutine to the host and returns a task; ticks
 * step it, and the task keeps the last yielded value of its type, or the exception that ended it,
 * for Value() to return or throw. Timed waits need both clock time and ticks, so tests choose
 * frame counts and seconds together. Two separate tests cover the wait constants and the HTTP
 * error check.
 */
#include "loader/routine_task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "loader/main_wait_cache.h"
#include "loader/www_ext.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace VardelEngine {
namespace {

class Host : public platform::Component {};

class RoutineTaskTest : public ::testing::Test {
 protected:
  void Frames(int count, double seconds = 0) {
    for (int i = 0; i < count; ++i) {
      clock.Advance(seconds);
      player.Tick();
    }
  }
  // Declared before player, which takes its address and must be destroyed first.
  platform::ManualClock clock;
  platform::Player player{&clock};
  Host* host = platform::GameObject::New("Host")->AddComponent<Host>();
};

TEST_F(RoutineTaskTest, ValueIsTheLastTYielded) {
  auto task = ComponentExt::StartRoutine<int>(host, []() -> platform::Routine {
    co_yield 1;
    co_yield std::string("not an int");
    co_yield 2;
  }());
  Frames(4);
  EXPECT_TRUE(task->routine.Finished());
  EXPECT_EQ(task->Value(), 2);
  EXPECT_FALSE(task->e);
}

TEST_F(RoutineTaskTest, NoTYieldedLeavesTheDefault) {
  auto task = ComponentExt::StartRoutine<std::string>(host, []() -> platform::Routine {
    co_yield 5;
    co_yield nullptr;
  }());
  Frames(3);
  EXPECT_TRUE(task->routine.Finished());
  EXPECT_EQ(task->Value(), "");
}

TEST_F(RoutineTaskTest, ThrowOnThirdStepEndsTheTaskWithThatException) {
  test_support::ScopedLogCapture log;
  int steps = 0;
  // State comes in as a pointer parameter because the closure is a temporary: parameters are
  // copied into the coroutine's frame, while captures would die with the closure.
  auto task = ComponentExt::StartRoutine<int>(host, [](int* counter) -> platform::Routine {
    ++*counter;
    co_yield 1;
    ++*counter;
    co_yield 2;
    ++*counter;
    throw std::logic_error("third step");
  }(&steps));
  Frames(5);
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(task->routine.Finished());
  EXPECT_THROW(task->Value(), std::logic_error);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(RoutineTaskTest, CancelWhileWaitingStopsAtTheNextStep) {
  bool advancedAfterWait = false;
  auto task = ComponentExt::StartRoutine<int>(host, [](bool* flag) -> platform::Routine {
    co_yield 7;
    co_yield MainWaitCache::Wait_3;
    *flag = true;
    co_yield 8;
  }(&advancedAfterWait));
  Frames(1);
  task->isCancelled = true;
  EXPECT_FALSE(task->routine.Finished());
  // Two frames of 2 s advance 4 s, enough to end Wait_3; the cancel is then seen before the code
  // after the wait can run.
  Frames(2, 2.0);
  EXPECT_TRUE(task->routine.Finished());
  EXPECT_FALSE(advancedAfterWait);
  EXPECT_THROW(task->Value(), RoutineCancelledException);
  // Read directly because Value() throws once cancelled; the 7 yielded earlier is kept.
  EXPECT_EQ(task->returnValue, 7);
}

TEST_F(RoutineTaskTest, WrappedWaitsAndNestedRoutinesAreHonoured) {
  auto task = ComponentExt::StartRoutine<int>(host, []() -> platform::Routine {
    co_yield MainWaitCache::Wait_1_5;
    co_yield []() -> platform::Routine {
      co_yield nullptr;
      co_yield nullptr;
    }();
    co_yield 42;
  }());
  Frames(1, 1.0);
  EXPECT_FALSE(task->routine.Finished());
  Frames(5, 1.0);
  EXPECT_TRUE(task->routine.Finished());
  EXPECT_EQ(task->Value(), 42);
}

TEST_F(RoutineTaskTest, CallerRoutineWaitsForTheTask) {
  int seen = -1;
  host->StartRoutine([](Host* h, int* out) -> platform::Routine {
    auto task = ComponentExt::StartRoutine<int>(h, []() -> platform::Routine {
      co_yield MainWaitCache::Wait_05;
      co_yield 9;
    }());
    co_yield task->routine;
    *out = task->Value();
  }(host, &seen));
  // Four frames of 0.3 s give 1.2 s, past the 0.5 s wait, with frames left for the caller to
  // resume after the inner routine ends.
  Frames(4, 0.3);
  EXPECT_EQ(seen, 9);
}

// A leading 0 is the zero before the decimal point, so 018 is 0.18, while an inner underscore is
// the point itself, as in 1_5.
TEST(MainWaitCache, DurationsMatchTheirNames) {
  EXPECT_FLOAT_EQ(MainWaitCache::Wait_001.seconds, 0.01f);
  EXPECT_FLOAT_EQ(MainWaitCache::Wait_018.seconds, 0.18f);
  EXPECT_FLOAT_EQ(MainWaitCache::Wait_1_5.seconds, 1.5f);
  EXPECT_FLOAT_EQ(MainWaitCache::Wait_4_1.seconds, 4.1f);
  EXPECT_FLOAT_EQ(MainWaitCache::Wait_180.seconds, 180.0f);
}

TEST(WWWExt, HasNoErrorOnlyWithoutErrorText) {
  test_support::TempFolder folder;
  platform::ManualClock clock;
  platform::Player player(&clock);
  // Unsent: no error text yet.
  EXPECT_TRUE(WWWExt::HasNoError(platform::HttpRequest::Get("http://127.0.0.1:1/")));
  // A file download whose file cannot be opened fails before it is sent.
  auto failed = platform::HttpRequest::GetToFile("http://127.0.0.1:1/", folder.path() + "/missing/dir/file");
  ASSERT_TRUE(failed->error().has_value());
  EXPECT_FALSE(WWWExt::HasNoError(failed));
  // A null request counts as an error.
  EXPECT_FALSE(WWWExt::HasNoError(std::shared_ptr<platform::HttpRequest>()));
}

}  // namespace
}  // namespace VardelEngine
