#include "platform/objects/time.h"

#include <ctime>

#include "platform/objects/player.h"

namespace platform {

double SteadyClock::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::chrono::system_clock::time_point SteadyClock::WallNow() const { return std::chrono::system_clock::now(); }

ManualClock::ManualClock() : wallOrigin_(std::chrono::system_clock::now()) {}

std::chrono::system_clock::time_point ManualClock::WallNow() const {
  return wallOrigin_ +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(now_.load()));
}

void ManualClock::Advance(double seconds) {
  double expected = now_.load();
  while (!now_.compare_exchange_weak(expected, expected + seconds)) {
  }
}

namespace {
const FrameTime& Frame() {
  static const FrameTime none{};
  Player* player = Player::Current();
  return player ? player->frameTime() : none;
}
}  // namespace

std::int64_t Time::frameCount() { return Frame().frameCount; }
float Time::deltaTime() { return Frame().deltaTime; }
float Time::unscaledDeltaTime() { return Frame().unscaledDeltaTime; }
double Time::time() { return Frame().time; }
float Time::timeScale() { return Frame().timeScale; }

void Time::set_timeScale(float scale) {
  if (Player* player = Player::Current()) player->SetTimeScale(scale);
}

double Time::realtimeSinceStartup() {
  Player* player = Player::Current();
  return player ? player->RealtimeSinceStartup() : SteadyClock().Now();
}

LocalDateTime Time::LocalNow() {
  Player* player = Player::Current();
  const auto now = player ? player->clock().WallNow() : std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceEpoch = now.time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(ms < 0 ? ms + 1000 : ms)};
}

}  // namespace platform
