// TimerManager: clock conversions (Unix time stamps, the server time offset,
// milliseconds since start). Wall and real time are read through the player's
// clock when a player runs, else the system clock.
//
// Thread-safety: no locks; the offset is a plain value set on the main thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/time.h"

namespace Zad {

class TimerManager {
 public:
  // Server clock minus local clock, in seconds.
  static std::int32_t mServerTimeDiff() { return serverTimeDiff; }
  static void set_mServerTimeDiff(std::int32_t seconds) { serverTimeDiff = seconds; }

  // Now plus the server offset.
  static std::chrono::system_clock::time_point serverNowTime();
  // Whole seconds since 1970-01-01 00:00:00 UTC (fraction dropped).
  static std::int32_t GetUnixTimeStamp();
  // `time` is a local date-time; its Unix time stamp in whole seconds.
  static std::int32_t ConvertDateTimeInt(const platform::LocalDateTime& time);
  // ConvertDateTimeInt of the current local time.
  static std::int32_t GetCurrentTime();
  // Real milliseconds since start (fraction dropped).
  static std::uint32_t getTime();

  // Current wall-clock time: the player's clock, or the system clock.
  static std::chrono::system_clock::time_point WallNow();

  // Kept for the game-logic modules; nothing here reads or writes them.
  static inline std::int64_t LoginTime = 0;
  static inline std::int32_t LXGJTime = 0;
  static inline std::int32_t serverOpenDates = 0;

 private:
  static inline std::int32_t serverTimeDiff = 0;
};

}  // namespace Zad
