// TimerManager: clock conversions (Unix time stamps, the server time offset,
// milliseconds since start). Wall and real time are read through the player's
// clock when a player runs, else the system clock; the offset and the game
// logic's time values belong to the running player.
//
// Thread-safety: no locks; the offset is a plain value set on the main thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/objects/player_service.h"
#include "platform/objects/time.h"
#include "platform/system/export.h"

namespace Zad {

class VARDEL_API TimerManager {
 public:
  // Server clock minus local clock, in seconds; 0 until set.
  static std::int32_t mServerTimeDiff() { return Values().serverTimeDiff; }
  static void set_mServerTimeDiff(std::int32_t seconds) { Values().serverTimeDiff = seconds; }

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
  static std::int64_t LoginTime() { return Values().loginTime; }
  static void set_LoginTime(std::int64_t value) { Values().loginTime = value; }
  static std::int32_t LXGJTime() { return Values().lxgjTime; }
  static void set_LXGJTime(std::int32_t value) { Values().lxgjTime = value; }
  static std::int32_t serverOpenDates() { return Values().serverOpenDates; }
  static void set_serverOpenDates(std::int32_t value) { Values().serverOpenDates = value; }

 private:
  // The values belong to the running player: a new player starts at 0.
  struct State : platform::PlayerService {
    std::int32_t serverTimeDiff = 0;
    std::int64_t loginTime = 0;
    std::int32_t lxgjTime = 0;
    std::int32_t serverOpenDates = 0;
  };
  // The running player's values; without a player, a scratch set that
  // forgets what is written to it.
  static State& Values();
};

}  // namespace Zad
