// TimeInterval: a millisecond stopwatch over UTC time (100-nanosecond ticks),
// read through the player's clock when a player runs.
//
//   TimeInterval interval;
//   interval.StartTime();
//   if (interval.IsUpdateTime(1000)) { ... }   // at most once a second
//
// Thread-safety: none; an object belongs to its owner.
#pragma once

#include <cstdint>

#include "platform/system/export.h"

namespace Zad {

class VARDEL_API TimeInterval {
 public:
  void StartTime();
  // True (and the interval restarts) once `interval_time` ms have passed.
  bool IsUpdateTime(int interval_time);
  void ResetTime();
  // Whole milliseconds since the last StartTime().
  std::int32_t GetTime() const;

 private:
  static std::int64_t NowTicks();
  std::int64_t mStartTime = 0;
  std::int64_t mOrgTime = 0;
};

}  // namespace Zad
