#include "reliability/support/flow_session.h"

#include <chrono>
#include <utility>

#include "platform/http/http_client.h"
#include "update/game_http_reported_manager.h"

namespace reliability_test {

FlowSession::FlowSession(FlowSessionOptions options) : reportUrl_(std::move(options.reportUrl)) {
  data_ = options.data + "/";
  package_ = options.package + "/";
  resources_ = std::move(options.resources);
  version_ = "1.0.3";
  StartPlayer();
  CountFinishes();
}

bool FlowSession::RunLocalPhase() {
  int calls = 0;
  http().Init(platform::Delegate<void()>::Lambda([&calls] { ++calls; }));
  if (!RunUntil([&calls] { return calls > 0; })) return false;
  // The local phase has applied the channel configuration, which may name another.
  VardelEngine::GameHttpReportedManager::gamereporturl = reportUrl_;
  OpenLauncherCanvas();
  return true;
}

void FlowSession::StartUpdate() { http().Get_Http_InitInfo(); }

bool FlowSession::RunUntil(const std::function<bool()>& done, double seconds, double advance,
                           const std::function<bool()>& silent) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  constexpr double kWait = 0.002;
  bool idle = true;
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) return false;
    if (idle) clock_.Advance(advance);
    player_->Tick();
    idle = true;
    if (auto* client = platform::HttpClient::Current(); client && client->HasPendingWork()) {
      const auto waited = std::chrono::steady_clock::now();
      client->WaitForWork(kWait);
      // A socket got ready before the wait was over: bytes are moving, so no
      // time the stall and speed rules count passes.
      idle = std::chrono::steady_clock::now() - waited >= std::chrono::duration<double>(kWait * 0.9) &&
             (!silent || silent());
    }
  }
  return true;
}

}  // namespace reliability_test
