/*
 * Drives a player frame by frame for tests, either a fixed number of times or until a condition
 * holds.
 */
#include "support/run_frames.h"

#include <chrono>

#include "platform/http/http_client.h"

namespace test_support {

bool RunFramesUntil(platform::Player& player, const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    // Checked only after `done` has failed, so a condition that already holds returns true without
    // a tick.
    if (std::chrono::steady_clock::now() > deadline) return false;
    player.Tick();
    if (auto* client = platform::HttpClient::Current(); client && client->HasPendingWork()) client->WaitForWork(0.002);
  }
  return true;
}

void RunFrames(platform::Player& player, int count) {
  for (int i = 0; i < count; ++i) player.Tick();
}

}  // namespace test_support
