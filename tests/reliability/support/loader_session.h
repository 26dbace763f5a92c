// One start of the client as far as loading goes: a player on a hand-driven
// clock and its loader initialised on a cache folder (which sweeps what
// killed writes left there). Ending the session is ending the process's
// player; a new session on the same folder is the next start.
#pragma once

#include <functional>
#include <string>

#include "platform/objects/player.h"
#include "platform/objects/time.h"

namespace reliability_test {

class LoaderSession {
 public:
  explicit LoaderSession(const std::string& cacheFolder);

  // Ticks frames until `done` holds or `seconds` of real time pass; each
  // frame first moves the player's clock by `advance` seconds.
  bool RunUntil(const std::function<bool()>& done, double seconds = 10, double advance = 0);

  platform::ManualClock& clock() { return clock_; }

 private:
  platform::ManualClock clock_;
  platform::Player player_;
};

}  // namespace reliability_test
