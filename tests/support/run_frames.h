// Frame loops for tests that wait on loads and transfers.
#pragma once

#include <functional>

#include "platform/objects/player.h"

namespace test_support {

// Ticks `player` until `done` holds, waiting on the HTTP client between
// frames while it has transfers; false when `seconds` of real time pass first.
bool RunFramesUntil(platform::Player& player, const std::function<bool()>& done, double seconds = 10);
// Ticks `player` `count` times.
void RunFrames(platform::Player& player, int count);

}  // namespace test_support
