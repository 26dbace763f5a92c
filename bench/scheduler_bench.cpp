// 1,000,000 tasks posted to the scheduler and run by one frame step, against
// the same number of direct std::function calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include "core/scheduler.h"
#include "platform/objects/player.h"

namespace {

// Each benchmark adds 0 to 999,999 into one sum per iteration, so they differ in how the lambda is
// reached: posted and then run by a frame, or called through a freshly built std::function.
constexpr int kTasks = 1'000'000;

void BM_SchedulerPostTask(benchmark::State& state) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  Zad::Scheduler::CheckInstance();
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kTasks; ++i) Zad::Scheduler::PostTask([&sum, i] { sum += i; });
    // Ticks inside the timed loop, so the figure covers both posting and running.
    player.Tick();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_SchedulerPostTask)->Unit(benchmark::kMillisecond);

void BM_DirectTaskCall(benchmark::State& state) {
  std::int64_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kTasks; ++i) {
      std::function<void()> task = [&sum, i] { sum += i; };
      // Makes the wrapper opaque to the compiler, which could otherwise inline the call away.
      benchmark::DoNotOptimize(task);
      task();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_DirectTaskCall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
