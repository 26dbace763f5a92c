#include "reliability/support/flow_session.h"

#include <chrono>

#include "bridge/channel_agent.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "platform/bundle/resources.h"
#include "platform/game_object.h"
#include "platform/http/http_client.h"
#include "platform/template.h"
#include "ui/launcher_hooks.h"
#include "ui/launcher_resources.h"
#include "ui/main_comm_tip_data.h"
#include "ui/main_tip_manager.h"
#include "update/assets_manager.h"
#include "update/game_http_manager.h"
#include "update/game_http_reported_manager.h"
#include "update/support/launcher_flow.h"

namespace reliability_test {

FlowSession::FlowSession(FlowSessionOptions options)
    : saved_(platform::Application::config()), reportUrl_(std::move(options.reportUrl)) {
  platform::ApplicationConfig app = saved_;
  app.platform = platform::RuntimePlatform::LinuxPlayer;
  app.dataPath = options.resources;
  app.persistentDataPath = options.data;
  app.streamingAssetsPath = options.package;
  app.version = "1.0.3";
  platform::Application::Configure(app);
  player_ = std::make_unique<platform::Player>(&clock_);
  update_test::SetBootPaths(options.data + "/", options.package + "/");
  VardelEngine::GameHttpManager::Hooks()->updateFinish = [this] { ++finishes_; };
}

FlowSession::~FlowSession() {
  player_.reset();
  platform::Resources::UnloadAll();
  VardelEngine::GameHttpManager::SetDemoBuild(false);
  platform::Application::Configure(saved_);
}

VardelEngine::GameHttpManager& FlowSession::http() { return *VardelEngine::GameHttpManager::_instance(); }
VardelEngine::AssetsManager& FlowSession::assets() { return *VardelEngine::AssetsManager::_instance(); }

bool FlowSession::RunLocalPhase() {
  int calls = 0;
  http().Init(platform::Delegate<void()>::Lambda([&calls] { ++calls; }));
  if (!RunUntil([&calls] { return calls > 0; })) return false;
  // The local phase has applied the channel configuration, which may name another.
  VardelEngine::GameHttpReportedManager::gamereporturl = reportUrl_;
  canvas_ = VardelEngine::LauncherResources::LoadTemplate("LauncherUI")->Instantiate(nullptr);
  VardelEngine::LauncherHooks::Of()->launcherCanvas = [this] { return canvas_->transform(); };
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

std::vector<VardelEngine::MainCommTipData*> FlowSession::Dialogs() const { return update_test::OpenDialogs(canvas_); }
std::string FlowSession::Title(VardelEngine::MainCommTipData* dialog) { return update_test::DialogTitle(dialog); }
std::string FlowSession::Message(VardelEngine::MainCommTipData* dialog) { return update_test::DialogMessage(dialog); }

}  // namespace reliability_test
