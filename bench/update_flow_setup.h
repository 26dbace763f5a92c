// What the update benchmarks share: a player with the update service on a
// data folder, its local phase run, the channel's init address (`initUrl`,
// as the channel gives it) pointing at a server, and a run of the whole
// update from the init query to the finish.
//
//   bench::UpdateFlowSetup flow(dataFolder, server.InitUrl() + ",example.test");
//   const bool finished = flow.Run(std::chrono::minutes(2));
#pragma once

#include <chrono>
#include <string>

#include "bridge/channel_agent.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/loader.h"
#include "platform/http/http_client.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "update/game_http_manager.h"

namespace bench {

class UpdateFlowSetup {
 public:
  UpdateFlowSetup(const std::string& data, const std::string& initUrl) : configured_(Configure(data)) {
    GameSettings::APP_PATH_D = data + "/";
    GameSettings::STREAM_PATH_D = data + "/package/";
    GameSettings::ASSET_CACHE_NAME_D = "cache/";
    VardelEngine::Loader::Instance().Init(data + "/cache/", false);
    Zad::ChannelAgent::mPcInitUrl = initUrl;
    http_ = VardelEngine::GameHttpManager::_instance();
    bool ready = false;
    http_->Init(platform::Delegate<void()>::Lambda([&ready] { ready = true; }));
    while (!ready) player_.Tick();
    VardelEngine::GameHttpManager::Hooks()->updateFinish = [this] { finished_ = true; };
  }
  UpdateFlowSetup(const UpdateFlowSetup&) = delete;
  UpdateFlowSetup& operator=(const UpdateFlowSetup&) = delete;

  // Sends the init query and runs frames, waiting on the network while a
  // transfer runs, until the update finished or `limit` passed.
  bool Run(std::chrono::steady_clock::duration limit) {
    http_->Get_Http_InitInfo();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!finished_ && std::chrono::steady_clock::now() < deadline) {
      player_.Tick();
      if (auto* client = platform::HttpClient::Current(); client && client->HasPendingWork()) {
        client->WaitForWork(0.002);
      }
    }
    return finished_;
  }
  VardelEngine::GameHttpManager& http() { return *http_; }

 private:
  static bool Configure(const std::string& data) {
    platform::ApplicationConfig app = platform::Application::config();
    app.persistentDataPath = data;
    app.streamingAssetsPath = data + "/package";
    platform::Application::Configure(app);
    config::assetsVersion = "0";
    return true;
  }

  bool configured_;  // before the player, which reads the configuration
  platform::ManualClock clock_;
  platform::Player player_{&clock_};
  VardelEngine::GameHttpManager* http_ = nullptr;
  bool finished_ = false;
};

}  // namespace bench
