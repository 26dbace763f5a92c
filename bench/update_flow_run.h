// The timed loop of the update benchmarks: each iteration a fresh player on
// an emptied data folder reads its local files (untimed), then runs the
// content update from the init query at `initUrl` to the boot's finish,
// which must have downloaded `files` files.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bridge/channel_agent.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/loader.h"
#include "platform/application.h"
#include "platform/http/http_client.h"
#include "platform/player.h"
#include "support/temp_folder.h"
#include "update/game_http_manager.h"

namespace bench {

inline void RunUpdateFlow(benchmark::State& state, const std::string& initUrl, int files) {
  test_support::TempFolder data("vardel-update-data");
  platform::ApplicationConfig app = platform::Application::config();
  app.persistentDataPath = data.path();
  app.streamingAssetsPath = data.path() + "/package";
  platform::Application::Configure(app);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(data.path() + "/cache");
    std::filesystem::remove(data.path() + "/version.txt");
    std::filesystem::remove(data.path() + "/unpackCache.json");
    config::assetsVersion = "0";
    platform::ManualClock clock;
    platform::Player player(&clock);
    GameSettings::APP_PATH_D = data.path() + "/";
    GameSettings::STREAM_PATH_D = data.path() + "/package/";
    GameSettings::ASSET_CACHE_NAME_D = "cache/";
    VardelEngine::Loader::Instance().Init(data.path() + "/cache/", false);
    Zad::ChannelAgent::mPcInitUrl = initUrl;
    auto* http = VardelEngine::GameHttpManager::_instance();
    bool ready = false;
    http->Init(platform::Delegate<void()>::Lambda([&ready] { ready = true; }));
    while (!ready) player.Tick();
    bool done = false;
    VardelEngine::GameHttpManager::BootUpdateFinishHook = [&done] { done = true; };
    state.ResumeTiming();
    http->Get_Http_InitInfo();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      player.Tick();
      if (auto* client = platform::HttpClient::Current(); client && client->HasPendingWork())
        client->WaitForWork(0.002);
    }
    if (!done || http->curerntUpdateAssetsCount != files) state.SkipWithError("the update did not finish");
    state.PauseTiming();
    VardelEngine::GameHttpManager::BootUpdateFinishHook = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * files);
}

}  // namespace bench
