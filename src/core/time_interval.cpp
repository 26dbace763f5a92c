/*
 * Measures elapsed time from two marks: IsUpdateTime and ResetTime move mStartTime, while mOrgTime
 * changes only in StartTime, so GetTime is unaffected by interval restarts.
 */
#include "core/time_interval.h"

#include <chrono>

#include "core/timer_manager.h"

namespace Zad {

namespace {
constexpr std::int64_t kTicksPerMillisecond = 10000;
}

std::int64_t TimeInterval::NowTicks() {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  return std::chrono::duration_cast<Ticks>(TimerManager::WallNow().time_since_epoch()).count();
}

void TimeInterval::StartTime() {
  mStartTime = NowTicks();
  mOrgTime = mStartTime;
}

bool TimeInterval::IsUpdateTime(int interval_time) {
  const std::int64_t now = NowTicks();
  if ((now - mStartTime) / kTicksPerMillisecond < interval_time) return false;
  // Restarts from now, not from the due moment: a 1000 ms interval noticed at 1300 ms next passes
  // at 2300 ms.
  mStartTime = now;
  return true;
}

void TimeInterval::ResetTime() { mStartTime = NowTicks(); }

std::int32_t TimeInterval::GetTime() const {
  return static_cast<std::int32_t>((NowTicks() - mOrgTime) / kTicksPerMillisecond);
}

}  // namespace Zad
