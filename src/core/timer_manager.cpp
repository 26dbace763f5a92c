#include "core/timer_manager.h"

#include <ctime>

#include "platform/objects/player.h"

namespace Zad {

TimerManager::State& TimerManager::Values() {
  if (platform::Player* player = platform::Player::Current()) return player->Service<State>();
  thread_local State scratch;
  // Cleared on each call, so a value written without a player is back to 0 at the next read.
  scratch = State{};
  return scratch;
}

std::chrono::system_clock::time_point TimerManager::WallNow() {
  platform::Player* player = platform::Player::Current();
  return player ? player->clock().WallNow() : std::chrono::system_clock::now();
}

std::chrono::system_clock::time_point TimerManager::serverNowTime() {
  return WallNow() + std::chrono::seconds(mServerTimeDiff());
}

std::int32_t TimerManager::GetUnixTimeStamp() {
  // floor rounds down even before 1970, where a cast would round towards zero: -0.5 s gives -1,
  // not 0.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(WallNow().time_since_epoch()).count();
  return static_cast<std::int32_t>(seconds);
}

std::int32_t TimerManager::ConvertDateTimeInt(const platform::LocalDateTime& time) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  local.tm_year = time.year - 1900;
  local.tm_mon = time.month - 1;
  local.tm_mday = time.day;
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  local.tm_sec = time.second;
  // A negative value makes mktime work out whether daylight saving time applies.
  local.tm_isdst = -1;
  return static_cast<std::int32_t>(std::mktime(&local));
}

std::int32_t TimerManager::GetCurrentTime() {
  const std::time_t now = std::chrono::system_clock::to_time_t(WallNow());
  std::tm local{};
  localtime_r(&now, &local);
  return ConvertDateTimeInt(platform::LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                    local.tm_hour, local.tm_min, local.tm_sec, 0});
}

std::uint32_t TimerManager::getTime() {
  return static_cast<std::uint32_t>(platform::Time::realtimeSinceStartup() * 1000.0);
}

}  // namespace Zad
