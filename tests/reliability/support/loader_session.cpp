/*
 * Runs a loader's frames until a caller's condition holds, moving the player's clock by hand while
 * the give-up limit is measured on the real steady clock.
 */
#include "reliability/support/loader_session.h"

#include <chrono>

#include "loader/loader.h"
#include "platform/http/http_client.h"

namespace reliability_test {

LoaderSession::LoaderSession(const std::string& cacheFolder) : player_(&clock_) {
  VardelEngine::Loader::Instance().Init(cacheFolder, false);
}

bool LoaderSession::RunUntil(const std::function<bool()>& done, double seconds, double advance) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested first, so one that already holds succeeds without a frame.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    clock_.Advance(advance);
    player_.Tick();
    if (auto* client = platform::HttpClient::Current(); client && client->HasPendingWork()) {
      client->WaitForWork(0.005);
    }
  }
  return true;
}

}  // namespace reliability_test
