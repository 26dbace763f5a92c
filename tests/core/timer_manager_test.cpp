/*
 * Checks wall-clock stamps, the server time offset and interval timing against a clock that the
 * test moves by hand. Each test hands its clock to a player, and the time functions then follow
 * that player's clock. The wall time is the chosen start plus the seconds advanced, so both times
 * move together.
 */
#include "core/timer_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "core/time_interval.h"
#include "platform/objects/player.h"

namespace Zad {
namespace {

// A wall clock that stands at a chosen instant and moves only when told to.
class FixedClock final : public platform::Clock {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point wall) : wall_(wall) {}
  double Now() const override { return now_; }
  std::chrono::system_clock::time_point WallNow() const override {
    return wall_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(now_));
  }
  void Advance(double seconds) { now_ += seconds; }

 private:
  std::chrono::system_clock::time_point wall_;
  double now_ = 0;
};

std::chrono::system_clock::time_point Epoch(double seconds) {
  return std::chrono::system_clock::time_point{} +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
}

TEST(TimerManagerTest, UnixTimeStampDropsTheFraction) {
  struct Case {
    double wall;
    std::int32_t expected;
  };
  for (const Case& c : {Case{10.0, 10}, Case{10.999, 10}, Case{0.0, 0}, Case{1714555812.045, 1714555812}}) {
    FixedClock clock(Epoch(c.wall));
    platform::Player player(&clock);
    EXPECT_EQ(TimerManager::GetUnixTimeStamp(), c.expected) << c.wall;
  }
}

TEST(TimerManagerTest, LocalDateTimeConvertsToTheUnixTimeStamp) {
  FixedClock clock(Epoch(1714555812.5));
  platform::Player player(&clock);
  EXPECT_EQ(TimerManager::GetCurrentTime(), 1714555812);
  const std::time_t stamp = 1700000000;
  std::tm local{};
  localtime_r(&stamp, &local);
  // Breaking the stamp down with localtime_r first lets the round trip work in the time zone the
  // test happens to run in. tm counts years from 1900 and months from 0, hence the additions; the
  // 999 milliseconds must be dropped.
  EXPECT_EQ(TimerManager::ConvertDateTimeInt({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                              local.tm_min, local.tm_sec, 999}),
            1700000000);
}

TEST(TimerManagerTest, ServerTimeAndMillisecondsSinceStart) {
  FixedClock clock(Epoch(1000));
  platform::Player player(&clock);
  TimerManager::set_mServerTimeDiff(-30);
  EXPECT_EQ(TimerManager::serverNowTime(), Epoch(970));
  clock.Advance(2.5006);
  // 2.5006 s are 2500.6 ms, cut to 2500; rounding would give 2501.
  EXPECT_EQ(TimerManager::getTime(), 2500u);
}

// The offset and the game logic's values belong to the running player.
TEST(TimerManagerTest, ANewPlayerStartsWithZeroValues) {
  FixedClock clock(Epoch(1000));
  {
    platform::Player player(&clock);
    TimerManager::set_mServerTimeDiff(-30);
    TimerManager::set_LoginTime(5);
    EXPECT_EQ(TimerManager::LoginTime(), 5);
  }
  TimerManager::set_mServerTimeDiff(12);  // no player: not kept
  EXPECT_EQ(TimerManager::mServerTimeDiff(), 0);
  platform::Player player(&clock);
  EXPECT_EQ(TimerManager::mServerTimeDiff(), 0);
  EXPECT_EQ(TimerManager::LoginTime(), 0);
  EXPECT_EQ(TimerManager::serverNowTime(), Epoch(1000));
}

TEST(TimeIntervalTest, UpdateTimeOncePerInterval) {
  FixedClock clock(Epoch(500));
  platform::Player player(&clock);
  TimeInterval interval;
  interval.StartTime();
  clock.Advance(0.999);
  EXPECT_FALSE(interval.IsUpdateTime(1000));
  // 0.999 s + 0.001 s reaches 1000 ms, and the limit itself counts as elapsed. That success starts
  // a new interval, so the same question asked again at once is refused.
  clock.Advance(0.001);
  EXPECT_TRUE(interval.IsUpdateTime(1000));
  EXPECT_FALSE(interval.IsUpdateTime(1000));
  clock.Advance(0.6);
  // Without this reset 0.6 + 0.6 = 1.2 s would have passed since the last update and the check
  // would succeed; now only 600 ms count. GetTime() isn't set back: 1000 + 600 + 600 = 2200.
  interval.ResetTime();
  clock.Advance(0.6);
  EXPECT_FALSE(interval.IsUpdateTime(1000));
  EXPECT_EQ(interval.GetTime(), 2200);
}

}  // namespace
}  // namespace Zad
