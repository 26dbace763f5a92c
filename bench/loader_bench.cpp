// Loader benchmarks: merging many requests over a loopback content server,
// the cost of one submission with many requests waiting, queueing many
// distinct requests, cache-path computation.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "loader/loader.h"
#include "platform/http/http_client.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "ratio_report.h"
#include "support/content_server.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using VardelEngine::Loader;
using VardelEngine::LoadInfo;

// Every "/f/<n>" answers "payload <n>".
class Server {
 public:
  Server() {
    content_.HandleOther([](const httplib::Request& req, httplib::Response& res) {
      if (!req.path.starts_with("/f/")) {
        res.status = 404;
        return;
      }
      res.set_content("payload " + req.path.substr(3), "text/plain");
    });
  }
  std::string Url(int i) const { return content_.Base() + "/f/" + std::to_string(i); }
  int hits() const { return content_.TotalHits(); }

 private:
  test_support::ContentServer content_;
};

// Submits `requests` loads over `urls` distinct URLs (round robin) and runs
// frames until every callback has run. Returns seconds spent inside Load.
struct Run {
  double total = 0;
  double submit = 0;
  int downloads = 0;
};

Run LoadMany(int requests, int urls) {
  Server server;
  test_support::TempFolder temp("loader-bench");
  Run run;
  {
    platform::Player player;
    Loader& loader = Loader::Instance();
    loader.Init(temp.path() + "/cache", false);
    int done = 0;
    auto callback = VardelEngine::LoadCallback::Lambda([&done](const std::any&, const std::any&) { ++done; });
    std::vector<std::shared_ptr<LoadInfo>> infos;
    infos.reserve(static_cast<std::size_t>(requests));
    for (int i = 0; i < requests; ++i) {
      auto info = std::make_shared<LoadInfo>(server.Url(i % urls), VardelEngine::WWWEnum::TEXT, 7);
      info->Callback = callback;
      infos.push_back(std::move(info));
    }
    const auto start = Clock::now();
    for (const auto& info : infos) loader.Load(info);
    const auto submitted = Clock::now();
    while (done < requests) {
      player.Tick();
      if (auto* client = platform::HttpClient::Current(); client && client->HasPendingWork())
        client->WaitForWork(0.001);
    }
    run.total = std::chrono::duration<double>(Clock::now() - start).count();
    run.submit = std::chrono::duration<double>(submitted - start).count();
    run.downloads = server.hits();
  }
  return run;
}

// 100,000 requests over 1,000 URLs against 1,000 requests over the same URLs:
// the difference is what the loader spends on the 99,000 merged requests.
void BM_MergedRequests(benchmark::State& state) {
  const int requests = static_cast<int>(state.range(0));
  Run run;
  for (auto _ : state) {
    run = LoadMany(requests, 1000);
    state.SetIterationTime(run.total);
  }
  state.counters["downloads"] = run.downloads;
  state.counters["submit_ns_per_request"] = run.submit * 1e9 / requests;
  state.counters["total_us_per_request"] = run.total * 1e6 / requests;
}
BENCHMARK(BM_MergedRequests)
    ->Arg(1000)
    ->Arg(bench::Size(100000, 2000))
    ->Iterations(bench::Size(3, 1))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Submission cost with `waiting` distinct requests already queued and no
// frame run (nothing downloads): a merged request names a waiting URL drawn
// at random from all of them (so the index is probed where the cache does
// not help), a new request a URL no queue holds. New requests are timed in
// batches and taken out again, so the queue keeps its length.
constexpr int kBatch = 1000;

std::string WaitingUrl(int i) { return "http://127.0.0.1:9/res/and/ab/item_" + std::to_string(i) + ".assetbundle"; }

struct WaitingLoader {
  explicit WaitingLoader(int waiting) : temp("loader-bench") {
    Loader::Instance().Init(temp.path() + "/cache", false);
    for (int i = 0; i < waiting; ++i)
      Loader::Instance().Load(std::make_shared<LoadInfo>(WaitingUrl(i), VardelEngine::WWWEnum::BYTES, 7));
  }
  test_support::TempFolder temp;
  platform::ManualClock clock;
  platform::Player player{&clock};
};

void BM_SubmitWithWaiting(benchmark::State& state, int waiting, bool merged) {
  test_support::ScopedLogCapture quiet;
  WaitingLoader setup(waiting);
  Loader& loader = Loader::Instance();
  std::vector<std::shared_ptr<LoadInfo>> batch(kBatch);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> target(0, waiting - 1);
  int next = 0;
  for (auto _ : state) {
    for (auto& info : batch) {
      const std::string url = merged ? WaitingUrl(target(random)) : WaitingUrl(waiting + next++);
      info = std::make_shared<LoadInfo>(url, VardelEngine::WWWEnum::BYTES, 7);
    }
    const auto start = Clock::now();
    for (const auto& info : batch) loader.Load(info);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    // Out again, untimed, so every batch meets the same queue: new requests
    // leave the waiting list, merged ones their follower lists.
    for (const auto& info : batch) {
      VardelEngine::LoadInfoQueue* queue = loader.GetQueue(info->Category);
      if (merged) {
        queue->TakeFollowers(info->Url);
      } else {
        queue->Remove(info);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel(merged ? "merged" : "new");
}
BENCHMARK_CAPTURE(BM_SubmitWithWaiting, merged_1k, 1000, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SubmitWithWaiting, merged_10k, bench::Size(10000, 1500), true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SubmitWithWaiting, merged_100k, bench::Size(100000, 2000), true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SubmitWithWaiting, new_1k, 1000, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SubmitWithWaiting, new_10k, bench::Size(10000, 1500), false)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SubmitWithWaiting, new_100k, bench::Size(100000, 2000), false)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Queueing 100,000 distinct requests into a fresh loader.
void BM_QueueDistinct(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  test_support::ScopedLogCapture quiet;
  for (auto _ : state) {
    const auto start = Clock::now();
    WaitingLoader setup(count);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_QueueDistinct)
    ->Arg(bench::Size(100000, 2000))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CachePath(benchmark::State& state) {
  VardelEngine::DownloadCache cache;
  cache.SetSavePath("/data/user/0/com.zad.game/files/cache/");
  if (state.range(0) == 1) cache.SetServerPath("http://cdn.vardel.test/res/and/", "http://cdn2.vardel.test/res/and/");
  std::vector<std::string> urls;
  for (int i = 0; i < 1000; ++i) {
    urls.push_back("http://cdn.vardel.test/res/and/ab/item_" + std::to_string(i) + ".assetbundle?3f9a2c");
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.UrlToCachePath(urls[i++ % urls.size()]));
  }
  state.SetLabel(state.range(0) == 1 ? "server prefix" : "hash name");
}
BENCHMARK(BM_CachePath)->Arg(0)->Arg(1);

}  // namespace

// The targets: with 100,000 requests waiting, a merged and a new request
// cost at most twice what they cost with 1,000 waiting.
int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_SubmitWithWaiting/merged_100k", "BM_SubmitWithWaiting/merged_1k", 2.0},
                               {"BM_SubmitWithWaiting/new_100k", "BM_SubmitWithWaiting/new_1k", 2.0}});
}
