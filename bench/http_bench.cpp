// The engine's HTTP client against the curl command-line tool, on the same
// loopback server (cpp-httplib in this process), in one run:
//   - a 256 MB body downloaded to a file; the engine's peak resident memory
//     growth is reported as rss_growth_MB (target: <= 16 MB, >= 0.9x curl);
//   - 2,000 files of 4 KB fetched one after another over one reused
//     connection, against curl fetching the same URL list in one invocation.
// Both downloads to a file start from a deleted output file, so neither pays
// for truncating its previous one. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/http/http_client.h"
#include "platform/http/http_request.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "ratio_report.h"
#include "support/temp_folder.h"

namespace {

const std::size_t kBigSize = bench::Size(std::size_t{256} << 20, std::size_t{1} << 20);
constexpr std::size_t kSmallSize = 4096;
const int kSmallCount = bench::Size(2000, 20);

const std::string& Chunk() {
  static const std::string chunk = [] {
    std::string s(1 << 20, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 31 + i / 4093);
    return s;
  }();
  return chunk;
}

class LoopbackServer {
 public:
  LoopbackServer() {
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kBigSize, "application/octet-stream",
                               [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 const std::string& chunk = Chunk();
                                 const std::size_t at = offset % chunk.size();
                                 return sink.write(chunk.data() + at, std::min(length, chunk.size() - at));
                               });
    });
    server_.Get(R"(/small/(\d+))", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Chunk().substr(0, kSmallSize), "application/octet-stream");
    });
    server_.set_keep_alive_max_count(static_cast<std::size_t>(kSmallCount) * 4);
    // Without it the server's split header/body writes meet the client's
    // delayed ACK and every small response waits ~40 ms, for curl as for us.
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

LoopbackServer& Server() {
  static LoopbackServer server;
  return server;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

long CurrentRssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void Drive(platform::Player& player, const std::shared_ptr<platform::HttpRequest>& request) {
  while (!request->isDone()) {
    player.Tick();
    if (!request->isDone()) platform::HttpClient::Current()->WaitForWork(0.05);
  }
}

void BM_EngineDownloadToFile(benchmark::State& state) {
  Server();
  test_support::TempFolder folder("vardel-bench");
  const std::string path = folder.path() + "/big.bin";
  platform::Player player;
  const long before = CurrentRssKb();
  for (auto _ : state) {
    std::remove(path.c_str());
    auto request = platform::HttpRequest::GetToFile(Server().Url("/big"), path);
    request->Send();
    Drive(player, request);
    if (request->error() || request->downloadedBytes() != kBigSize) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigSize));
  state.counters["rss_growth_MB"] = static_cast<double>(PeakRssKb() - before) / 1024.0;
}

void BM_CurlToolDownloadToFile(benchmark::State& state) {
  Server();
  test_support::TempFolder folder("vardel-bench");
  const std::string path = folder.path() + "/big.bin";
  const std::string command = "curl -s -o " + path + " " + Server().Url("/big");
  for (auto _ : state) {
    std::remove(path.c_str());
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigSize));
}

void BM_EngineSmallFiles(benchmark::State& state) {
  Server();
  platform::Player player;
  for (auto _ : state) {
    for (int i = 0; i < kSmallCount; ++i) {
      auto request = platform::HttpRequest::Get(Server().Url("/small/" + std::to_string(i)));
      request->Send();
      Drive(player, request);
      if (request->error() || request->bytes().size() != kSmallSize) {
        state.SkipWithError("request failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kSmallCount);
}

void BM_CurlToolSmallFiles(benchmark::State& state) {
  Server();
  test_support::TempFolder folder("vardel-bench");
  const std::string list = folder.path() + "/urls.txt";
  {
    std::ofstream out(list);
    for (int i = 0; i < kSmallCount; ++i)
      out << "url = \"" << Server().Url("/small/" + std::to_string(i)) << "\"\noutput = \"/dev/null\"\n";
  }
  const std::string command = "curl -s -K " + list;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetItemsProcessed(state.iterations() * kSmallCount);
}

// The engine's download runs first, so the process's peak memory still
// reflects that download alone.
BENCHMARK(BM_EngineDownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Size(3, 1));
BENCHMARK(BM_CurlToolDownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Size(3, 1));
BENCHMARK(BM_EngineSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Size(3, 1));
BENCHMARK(BM_CurlToolSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Size(3, 1));

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_EngineDownloadToFile", "BM_CurlToolDownloadToFile", 1 / 0.9},
                               {"BM_EngineSmallFiles", "BM_CurlToolSmallFiles"}});
}
