/*
 * Exercises coroutine routines, first as bare enumerators stepped by hand with MoveNext, then as
 * routines that a component starts and the player resumes from Tick. The fixture's tests share one
 * global trace: SetUp empties it, routines append to it, and its order is what most checks
 * compare. Time comes from a manual clock, so a wait falls due only through the seconds a test
 * passes to Frame.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace platform {
namespace {

// Global so that routine lambdas can write to it without a capture. A capture would live in the
// lambda object, a temporary that is gone once the starting statement ends, while the routine runs
// on; other values are therefore passed as parameters, which the coroutine frame copies.
std::vector<std::string> trace;

Routine Steps(int count) {
  for (int i = 0; i < count; ++i) {
    trace.push_back("step" + std::to_string(i));
    co_yield nullptr;
  }
}

class Host : public Component {};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace.clear();
    host = GameObject::New("Host")->AddComponent<Host>();
  }
  void Frame(double seconds = 0) {
    clock.Advance(seconds);
    player.Tick();
  }
  // Declared before player, which is given its address, so the clock is built first and destroyed
  // last.
  ManualClock clock;
  Player player{&clock};
  Host* host = nullptr;
};

TEST(RoutineEnumerator, MoveNextAndCurrentFollowTheYields) {
  auto routine = []() -> Routine {
    co_yield 1;
    co_yield std::string("two");
    co_yield WaitForSeconds{3};
  }();
  // Creating the routine runs none of its body, so there is no current value until the first
  // MoveNext.
  EXPECT_FALSE(routine.Current().has_value());
  ASSERT_TRUE(routine.MoveNext());
  EXPECT_EQ(std::any_cast<int>(routine.Current()), 1);
  ASSERT_TRUE(routine.MoveNext());
  EXPECT_EQ(std::any_cast<std::string>(routine.Current()), "two");
  ASSERT_TRUE(routine.MoveNext());
  EXPECT_EQ(std::any_cast<WaitForSeconds>(routine.Current()).seconds, 3.0f);
  EXPECT_FALSE(routine.MoveNext());
  EXPECT_TRUE(routine.Done());
  EXPECT_FALSE(routine.MoveNext());
}

TEST(RoutineEnumerator, ExceptionPropagatesOutOfMoveNext) {
  auto routine = []() -> Routine {
    co_yield nullptr;
    throw std::runtime_error("boom");
  }();
  EXPECT_TRUE(routine.MoveNext());
  EXPECT_THROW(routine.MoveNext(), std::runtime_error);
  EXPECT_TRUE(routine.Done());
}

TEST_F(RoutineTest, StartRunsToFirstYieldThenOneStepPerFrame) {
  host->StartRoutine(Steps(3));
  EXPECT_EQ(trace, (std::vector<std::string>{"step0"}));
  // StartRoutine has already written step0. Two frames add step1 and step2, the third resumes
  // after the last yield and ends the routine, and the fourth finds nothing to run.
  Frame();
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(trace, (std::vector<std::string>{"step0", "step1", "step2"}));
  EXPECT_EQ(player.routines().RunningCount(), 0u);
}

// A routine started during frame F that yields nothing resumes in frame F + 1,
// whether it was started from Start, Update or another routine.
TEST_F(RoutineTest, NextFrameMeansTheFollowingFrame) {
  struct Starter : Component {
    void Start() override { StartRoutine(Record("start")); }
    void Update() override {
      // Limited to one frame, since Update would otherwise start another routine in every frame.
      if (Time::frameCount() == 2) StartRoutine(Record("update"));
    }
    static Routine Record(std::string name) {
      trace.push_back(name + "@" + std::to_string(Time::frameCount()));
      co_yield nullptr;
      trace.push_back(name + "@" + std::to_string(Time::frameCount()));
    }
  };
  GameObject::New("S")->AddComponent<Starter>();
  Frame();
  Frame();
  Frame();
  // Update runs before the routine step of the same frame.
  EXPECT_EQ(trace, (std::vector<std::string>{"start@1", "update@2", "start@2", "update@3"}));
}

TEST_F(RoutineTest, WaitsInScaledAndRealTime) {
  host->StartRoutine([]() -> Routine {
    co_yield WaitForSeconds{1.0f};
    trace.push_back("scaled");
  }());
  host->StartRoutine([]() -> Routine {
    co_yield WaitForSecondsRealtime{1.0f};
    trace.push_back("real");
  }());
  // At half speed one scaled second takes two real ones. None of the sums below lands on exactly
  // 1, so rounding cannot decide a check.
  Time::set_timeScale(0.5f);
  Frame(0.9);
  EXPECT_TRUE(trace.empty());
  Frame(0.2);  // real 1.1 s, scaled 0.55 s
  EXPECT_EQ(trace, (std::vector<std::string>{"real"}));
  Frame(0.8);  // scaled 0.95 s
  EXPECT_EQ(trace.size(), 1u);
  Frame(0.2);  // scaled 1.05 s
  EXPECT_EQ(trace, (std::vector<std::string>{"real", "scaled"}));
}

TEST_F(RoutineTest, NestedRoutineIsAwaited) {
  host->StartRoutine([]() -> Routine {
    trace.push_back("outer begin");
    co_yield Steps(2);
    trace.push_back("outer end");
  }());
  // The trace holds no frame numbers: this fixes the order of outer and inner steps, not the frame
  // in which each one runs.
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(trace, (std::vector<std::string>{"outer begin", "step0", "step1", "outer end"}));
}

TEST_F(RoutineTest, YieldingAStartedRoutineHandleWaitsForIt) {
  RoutineHandle inner = host->StartRoutine([]() -> Routine {
    co_yield WaitForSeconds{2};
    trace.push_back("inner done");
  }());
  host->StartRoutine([](RoutineHandle handle) -> Routine {
    co_yield handle;
    trace.push_back("waiter resumed");
  }(inner));
  Frame(1);
  EXPECT_TRUE(trace.empty());
  Frame(1.5);
  // One more frame lets the waiter resume even if it is looked at before the inner routine ends in
  // the frame above.
  Frame();
  EXPECT_EQ(trace, (std::vector<std::string>{"inner done", "waiter resumed"}));
}

TEST_F(RoutineTest, AsyncOperationIsAwaited) {
  struct Flag : AsyncOperation {
    bool isDone() const override { return done; }
    bool done = false;
  };
  auto op = std::make_shared<Flag>();
  // Yielded as its own type, not as the base: it still waits.
  host->StartRoutine([](std::shared_ptr<Flag> wait) -> Routine {
    co_yield wait;
    trace.push_back("done");
  }(op));
  Frame();
  Frame();
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(player.HasPendingWork());
  op->done = true;
  Frame();
  EXPECT_EQ(trace, (std::vector<std::string>{"done"}));
}

TEST_F(RoutineTest, ExceptionEndsRoutineAndIsLogged) {
  test_support::ScopedLogCapture log;
  host->StartRoutine([]() -> Routine {
    co_yield nullptr;
    throw std::runtime_error("routine broke");
  }());
  // The exception has to be caught inside Tick; if it left Frame, the test would fail here.
  Frame();
  EXPECT_TRUE(log.Contains("routine broke"));
  EXPECT_EQ(player.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, RoutinesStopWithTheirComponent) {
  struct Case {
    const char* name;
    void (*end)(Host*);
    std::vector<std::string> expected;
  };
  const std::vector<std::string> stoppedAtOnce{"step0"};
  // A deferred destroy lets the routines take their step in the current frame.
  const std::vector<std::string> stoppedAtFrameEnd{"step0", "step1", "late"};
  const Case cases[] = {
      {"StopAllRoutines", [](Host* h) { h->StopAllRoutines(); }, stoppedAtOnce},
      {"component disabled", [](Host* h) { h->set_enabled(false); }, stoppedAtOnce},
      {"object deactivated", [](Host* h) { h->gameObject()->SetActive(false); }, stoppedAtOnce},
      {"component destroyed", [](Host* h) { DestroyImmediate(h); }, stoppedAtOnce},
      {"object destroyed", [](Host* h) { Destroy(h->gameObject()); }, stoppedAtFrameEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    auto* h = GameObject::New("H")->AddComponent<Host>();
    h->StartRoutine(Steps(5));
    h->StartRoutine([]() -> Routine {
      co_yield WaitForSeconds{1};
      trace.push_back("late");
    }());
    // Both routines have run to their first yield by now, which is why step0 is always expected.
    // Each frame below lasts longer than the one second wait, so a surviving waiter would write
    // "late". After this call h may be destroyed and must not be used.
    c.end(h);
    Frame(2);
    Frame(2);
    EXPECT_EQ(trace, c.expected);
  }
  EXPECT_EQ(player.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StoppingARoutineThatWaitsOnANestedOneStopsBoth) {
  auto outer = host->StartRoutine([]() -> Routine {
    co_yield []() -> Routine {
      co_yield WaitForSeconds{1};
      trace.push_back("inner");
    }();
    trace.push_back("outer");
  }());
  Frame();
  host->StopAllRoutines();
  // Goes past the inner wait, so an inner routine left behind by the stop would show in the trace.
  Frame(2);
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(outer.Finished());
  EXPECT_EQ(player.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StopRoutineStopsOnlyThatOne) {
  auto first = host->StartRoutine(Steps(3));
  host->StartRoutine([]() -> Routine {
    co_yield nullptr;
    trace.push_back("other");
  }());
  host->StopRoutine(first);
  Frame();
  EXPECT_EQ(trace, (std::vector<std::string>{"step0", "other"}));
  EXPECT_TRUE(first.Finished());
}

TEST_F(RoutineTest, RoutineMayStopItself) {
  host->StartRoutine([](Host* h) -> Routine {
    co_yield nullptr;
    trace.push_back("stopping");
    // The call returns into the running body, which goes on to its next yield. The coroutine frame
    // must therefore outlive the stop, yet not be resumed afterwards.
    h->StopAllRoutines();
    co_yield nullptr;
    trace.push_back("never");
  }(host));
  Frame();
  Frame();
  EXPECT_EQ(trace, (std::vector<std::string>{"stopping"}));
}

TEST_F(RoutineTest, InactiveComponentCannotStartRoutines) {
  host->gameObject()->SetActive(false);
  EXPECT_FALSE(host->StartRoutine(Steps(1)).Valid());
  // Steps writes step0 as soon as it runs, so the refusal has to come before any of the body.
  EXPECT_TRUE(trace.empty());
}

TEST_F(RoutineTest, ManyWaitersAreReleasedInDueOrder) {
  // Started from the longest wait to the shortest, so the order in the trace must come from the
  // due times, not from the order of starting.
  for (int i = 5; i >= 1; --i) {
    host->StartRoutine([](int n) -> Routine {
      co_yield WaitForSeconds{static_cast<float>(n)};
      trace.push_back(std::to_string(n));
    }(i));
  }
  for (int i = 0; i < 6; ++i) Frame(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

}  // namespace
}  // namespace platform
