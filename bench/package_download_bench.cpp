// The application-package download panel against
// the curl command-line tool, on the same loopback content server (a file
// answer read from one 1 GB file as it is sent, so the server costs no
// memory), in one run.
// Each side downloads into a deleted output file. Reported per side: MB/s,
// and for the panel the growth of the process's peak resident memory during
// its download (rss_growth_MB; target <= 32 MB). The ratio printed at the end
// is panel time / curl time (target <= 1.11, i.e. >= 0.9x curl's throughput).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/http/http_client.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "ratio_report.h"
#include "support/content_server.h"
#include "support/temp_folder.h"
#include "ui/main_download_package_panel_view.h"

namespace {

const std::uint64_t kPackageBytes = bench::Size(std::uint64_t{1} << 30, std::uint64_t{4} << 20);

struct Fixture {
  Fixture() {
    const std::string source = folder.path() + "/package.apk";
    std::ofstream file(source, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + i / 4093);
    for (std::uint64_t written = 0; written < kPackageBytes; written += block.size())
      file.write(block.data(), block.size());
    file.close();
    server.PutFile("/package.apk", source);
  }
  std::string Url() const { return server.Url("/package.apk"); }
  test_support::TempFolder folder{"package-bench"};
  test_support::ContentServer server;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Resident and peak resident memory of this process, in kB.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  }
  return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_PanelDownload(benchmark::State& state) {
  Fixture& fixture = Shared();
  platform::ApplicationConfig config = platform::Application::config();
  config.persistentDataPath = fixture.folder.path();
  platform::Application::Configure(config);
  const std::string savePath = fixture.folder.path() + "/mirv-102.apk";
  double growthMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(savePath.c_str());
    {
      platform::Player player;
      ResetPeak();
      const long before = StatusKb("VmRSS:");
      state.ResumeTiming();
      auto* panel = platform::GameObject::New("Panel")->AddComponent<VardelEngine::MainDownloadPackagePanelView>();
      panel->Init({{"url", fixture.Url()}, {"version", "102"}});
      while (!panel->isDownloadDone) {
        player.Tick();
        platform::HttpClient* client = platform::HttpClient::Current();
        if (client && client->HasPendingWork()) client->WaitForWork(1.0 / 60);
        if (!panel->isDownloading && !panel->isSizing() && !panel->isDownloadDone) {
          state.SkipWithError("the download failed");
          return;
        }
      }
      state.PauseTiming();
      growthMb = static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0;
    }
    state.ResumeTiming();
  }
  ::unlink(savePath.c_str());
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(kPackageBytes) / (1 << 20) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["rss_growth_MB"] = growthMb;
}

void BM_CurlDownload(benchmark::State& state) {
  Fixture& fixture = Shared();
  const std::string out = fixture.folder.path() + "/curl.apk";
  const std::string command = "curl -s -f -o " + out + " " + fixture.Url();
  for (auto _ : state) {
    state.PauseTiming();
    ::unlink(out.c_str());
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  ::unlink(out.c_str());
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(kPackageBytes) / (1 << 20) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PanelDownload)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(bench::Size(3, 1))
    ->UseRealTime();
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(bench::Size(3, 1))->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_PanelDownload", "BM_CurlDownload", 1.0 / 0.9}});
}
