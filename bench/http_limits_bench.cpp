// Peak memory of HTTP answers that pass their bounds, against the loopback
// content server (in this process) that sends a chunked body without
// end:
//   - to a file, with a maximum of 256 MB: the download must fail at the
//     maximum, leave no file and hold little memory (peak_growth_MB);
//   - to memory, with a cap of 34 MB: the request must fail at the cap and
//     its peak must stay near the cap. The baseline is the plain vector
//     growth the body used before, fed 16 KB pieces up to the same cap,
//     measured in the same run; both figures and their ratio print;
//   - a 34 MB body of known length to memory, which must arrive whole.
// Peak memory is the process's VmHWM after resetting it (/proc/self/clear_refs)
// minus VmRSS before the case.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/http/http_client.h"
#include "platform/http/http_request.h"
#include "platform/objects/player.h"
#include "support/content_server.h"
#include "support/temp_folder.h"

namespace {

// Just past one of the vector's doublings (at about 33.5 MB for these
// pieces), where plain growth costs the most: the copy at that doubling
// holds twice what the body has.
constexpr std::size_t kMemoryCap = std::size_t{34} << 20;
constexpr std::uint64_t kFileMaximum = std::uint64_t{256} << 20;
constexpr std::size_t kPiece = 16 * 1024;

class EndlessServer {
 public:
  EndlessServer() : piece_(kPiece, 'e') {
    content_.Handle("/endless", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
        return sink.write(piece_.data(), piece_.size());
      });
    });
    content_.Handle("/known", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kMemoryCap, "application/octet-stream",
                               [this](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(piece_.data(), std::min(length, piece_.size()));
                               });
    });
  }
  std::string Url(const std::string& path) const { return content_.Url(path); }

 private:
  std::string piece_;
  test_support::ContentServer content_;
};

EndlessServer& Server() {
  static EndlessServer server;
  return server;
}

long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  }
  return 0;
}

// Resets the peak and returns the resident size now, both in KB.
long ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusKb("VmRSS:");
}

double PeakGrowthMb(long before) { return static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0; }

void Drive(platform::Player& player, const std::shared_ptr<platform::HttpRequest>& request) {
  while (!request->isDone()) {
    player.Tick();
    if (!request->isDone()) platform::HttpClient::Current()->WaitForWork(0.05);
  }
}

void BM_EndlessBodyToFile(benchmark::State& state) {
  Server();
  test_support::TempFolder folder("vardel-bench");
  const std::string path = folder.path() + "/endless.bin";
  platform::Player player;
  double growth = 0;
  for (auto _ : state) {
    const long before = ResetPeak();
    auto request = platform::HttpRequest::GetToFile(Server().Url("/endless"), path);
    request->options().maxFileBytes = kFileMaximum;
    request->Send();
    Drive(player, request);
    growth = PeakGrowthMb(before);
    if (!request->error() || request->error()->find("maximum") == std::string::npos) {
      state.SkipWithError("the endless download did not fail at its maximum");
    }
    if (std::filesystem::exists(path)) state.SkipWithError("the failed download left its file");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileMaximum));
  state.counters["peak_growth_MB"] = growth;
}

void BM_EndlessBodyInMemory(benchmark::State& state) {
  Server();
  platform::Player player;
  double baseline = 0;
  double engine = 0;
  for (auto _ : state) {
    {
      // What the body did before: a vector grown piece by piece, kept. The
      // first piece of a body is rarely a whole one, so the vector's
      // doublings do not meet the cap exactly.
      const long before = ResetPeak();
      const std::vector<std::uint8_t> piece(kPiece, 'e');
      std::vector<std::uint8_t> body(kPiece - 384, 'e');
      while (body.size() + piece.size() <= kMemoryCap) body.insert(body.end(), piece.begin(), piece.end());
      benchmark::DoNotOptimize(body.data());
      baseline = PeakGrowthMb(before);
    }
    const long before = ResetPeak();
    auto request = platform::HttpRequest::Get(Server().Url("/endless"));
    request->options().maxBodyBytes = kMemoryCap;
    request->Send();
    Drive(player, request);
    engine = PeakGrowthMb(before);
    if (!request->error() || !request->bytes().empty()) state.SkipWithError("the endless body did not fail at its cap");
  }
  state.counters["cap_MB"] = static_cast<double>(kMemoryCap >> 20);
  state.counters["baseline_peak_MB"] = baseline;
  state.counters["engine_peak_MB"] = engine;
  state.counters["engine_to_baseline"] = baseline > 0 ? engine / baseline : 0;
}

void BM_KnownLengthBodyInMemory(benchmark::State& state) {
  Server();
  platform::Player player;
  double growth = 0;
  for (auto _ : state) {
    const long before = ResetPeak();
    auto request = platform::HttpRequest::Get(Server().Url("/known"));
    request->options().maxBodyBytes = kMemoryCap;
    request->Send();
    Drive(player, request);
    growth = PeakGrowthMb(before);
    if (request->error() || request->bytes().size() != kMemoryCap) state.SkipWithError("the body did not arrive");
  }
  state.counters["body_MB"] = static_cast<double>(kMemoryCap >> 20);
  state.counters["peak_growth_MB"] = growth;
}

BENCHMARK(BM_EndlessBodyToFile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndlessBodyInMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnownLengthBodyInMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
