// Lines per second from 8 worker threads through ThreadLogger to the console,
// flushed by the player's frames; counts that every line arrived.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/logger_helper.h"
#include "core/thread_logger.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"

namespace {

void BM_WorkerLinesToFlushedConsole(benchmark::State& state) {
  constexpr int kThreads = 8;
  const int perThread = static_cast<int>(state.range(0));
  // One player for every run, as in the game: the holder lives for the whole process.
  static platform::ManualClock clock;
  static platform::Player& player = *new platform::Player(&clock);
  VardelEngine::ThreadLogger::Instance();
  std::atomic<std::size_t> arrived{0};
  const auto token = platform::Debug::logMessageReceived.Add(
      [&](const std::string&, const std::string&, platform::LogType) { ++arrived; });
  platform::Debug::SetQuiet(true);
  std::size_t lost = 0;
  for (auto _ : state) {
    arrived = 0;
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
      workers.emplace_back([&, t] {
        for (int i = 0; i < perThread; ++i) VardelEngine::LoggerHelper::Warning(fmt::format("worker {} line {}", t, i));
        ++done;
      });
    }
    while (done.load() < kThreads) player.Tick();
    for (auto& w : workers) w.join();
    player.Tick();
    lost += static_cast<std::size_t>(kThreads) * perThread - arrived.load();
  }
  platform::Debug::SetQuiet(false);
  platform::Debug::logMessageReceived.Remove(token);
  state.SetItemsProcessed(state.iterations() * kThreads * perThread);
  state.counters["lost"] = static_cast<double>(lost);
}

}  // namespace

BENCHMARK(BM_WorkerLinesToFlushedConsole)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
