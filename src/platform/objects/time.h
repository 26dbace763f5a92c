// Frame time, read through the player's clock.
//
// A `Clock` gives monotonic seconds and the wall-clock time. The player reads
// it once per frame; tests hand the player a `ManualClock` and advance it, so
// waits and time-outs are tested without sleeping.
//
// Thread-safety: Clock::Now/WallNow may be called from any thread; the `Time`
// frame values are main-thread values.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/system/export.h"

namespace platform {

class VARDEL_API Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds from an arbitrary origin.
  virtual double Now() const = 0;
  virtual std::chrono::system_clock::time_point WallNow() const = 0;
};

class VARDEL_API SteadyClock final : public Clock {
 public:
  double Now() const override;
  std::chrono::system_clock::time_point WallNow() const override;
};

// A clock that moves only when told to.
class VARDEL_API ManualClock final : public Clock {
 public:
  ManualClock();
  double Now() const override { return now_.load(); }
  std::chrono::system_clock::time_point WallNow() const override;
  void Advance(double seconds);

 private:
  std::atomic<double> now_{0};
  std::chrono::system_clock::time_point wallOrigin_;
};

struct VARDEL_API LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

class VARDEL_API Time {
 public:
  static std::int64_t frameCount();
  // Scaled seconds the last frame took.
  static float deltaTime();
  static float unscaledDeltaTime();
  // Scaled seconds since start.
  static double time();
  static float timeScale();
  static void set_timeScale(float scale);
  // Real seconds since the player started (monotonic).
  static double realtimeSinceStartup();
  // Local wall-clock time with milliseconds.
  static LocalDateTime LocalNow();
};

}  // namespace platform
