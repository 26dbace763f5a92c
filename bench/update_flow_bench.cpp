// A whole content update from the development server: init query, update
// list, 2,000 files of 4 KB downloaded, checked, written and recorded one
// after another, against the curl command-line tool fetching the same URL
// list sequentially over one connection, in the same run (target <= 1.2x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bridge/channel_agent.h"
#include "dev_server/dev_server.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/loader.h"
#include "platform/application.h"
#include "platform/http/http_client.h"
#include "platform/player.h"
#include "ratio_report.h"
#include "support/temp_folder.h"
#include "update/assets_manager.h"
#include "update/game_http_manager.h"
#include "util/file_helper.h"

namespace {

constexpr int kCount = 2000;
constexpr std::size_t kSize = 4096;

struct Content {
  test_support::TempFolder folder{"vardel-update-bench"};
  std::string tree = folder.path() + "/tree/";
  std::unique_ptr<dev_server::DevServer> server;

  Content() {
    std::filesystem::create_directories(tree + "ab");
    std::string list = "[";
    for (int i = 0; i < kCount; ++i) {
      std::string bytes(kSize, static_cast<char>('a' + i % 26));
      bytes.replace(0, std::to_string(i).size(), std::to_string(i));
      const std::string p = "ab/f" + std::to_string(i) + ".bin";
      std::ofstream(tree + p, std::ios::binary) << bytes;
      list += std::string(i ? "," : "") + R"({"n":"f","m":")" + VardelEngine::FileHelper::GetMD5HashHex(bytes) +
              R"(","p":")" + p + R"(","a":"","f":1,"s":)" + std::to_string(kSize) + "}";
    }
    std::ofstream(tree + "unpackServer.json") << list << "]";
    server = std::make_unique<dev_server::DevServer>(dev_server::DevServerOptions{
        .contentRoot = tree,
        .initReply = R"({"param_list":{"update_url":"${CONTENT_URL}","switch_list":{"update_assets":true}},)"
                     R"("version_info":{"assets_info":{"version":"2"}}})"});
  }
};

Content& TheContent() {
  static Content content;
  return content;
}

void BM_UpdateFlow(benchmark::State& state) {
  Content& content = TheContent();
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
    Zad::ChannelAgent::mPcInitUrl = content.server->InitUrl() + ",example.test";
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
    if (!done || http->curerntUpdateAssetsCount != kCount) state.SkipWithError("the update did not finish");
    state.PauseTiming();
    VardelEngine::GameHttpManager::BootUpdateFinishHook = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_CurlToolSameList(benchmark::State& state) {
  Content& content = TheContent();
  const std::string list = content.folder.path() + "/urls.txt";
  {
    std::ofstream out(list);
    for (int i = 0; i < kCount; ++i) {
      out << "url = \"" << content.server->ContentUrl() << "ab/f" << i << ".bin\"\noutput = \"/dev/null\"\n";
    }
  }
  const std::string command = "curl -s -K " + list;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_UpdateFlow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CurlToolSameList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_UpdateFlow", "BM_CurlToolSameList", 1.2}});
}
