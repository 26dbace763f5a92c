// 1,000,000 messages queued through MsgDispatch and delivered by one frame,
// against the same number of direct std::function calls doing the same work.
#include <benchmark/benchmark.h>

#include <any>
#include <cstdint>
#include <functional>

#include "core/msg_dispatch.h"
#include "platform/objects/player.h"

namespace {

// Each benchmark makes this many calls per iteration and reports them as items, so the items per
// second compare directly.
constexpr int kMessages = 1'000'000;

void BM_MsgDispatchQueued(benchmark::State& state) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  // 64 bits wide because one iteration adds 0 + 1 + ... + 999,999 = 499,999,500,000, far past a
  // 32-bit int.
  std::int64_t sum = 0;
  VardelEngine::MsgDispatch::AddListener(
      VardelEngine::MsgId{100238},
      VardelEngine::MsgAction::Lambda([&sum](const std::any& p) { sum += std::any_cast<int>(p); }));
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) VardelEngine::MsgDispatch::SendMsg(VardelEngine::MsgId{100238}, i);
    // Inside the timed loop, so the figure covers both queueing and delivery.
    player.Tick();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MsgDispatchQueued)->Unit(benchmark::kMillisecond);

void BM_MsgDispatchImmediate(benchmark::State& state) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  std::int64_t sum = 0;
  VardelEngine::MsgDispatch::AddListener(
      VardelEngine::MsgId{100238},
      VardelEngine::MsgAction::Lambda([&sum](const std::any& p) { sum += std::any_cast<int>(p); }));
  for (auto _ : state) {
    // The extra true argument takes the place of the frame: this loop never calls Tick.
    for (int i = 0; i < kMessages; ++i) VardelEngine::MsgDispatch::SendMsg(VardelEngine::MsgId{100238}, i, true);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MsgDispatchImmediate)->Unit(benchmark::kMillisecond);

void BM_DirectStdFunction(benchmark::State& state) {
  std::int64_t sum = 0;
  std::function<void(const std::any&)> call = [&sum](const std::any& p) { sum += std::any_cast<int>(p); };
  // Makes the compiler assume the std::function may have changed, so it cannot see the lambda
  // behind it and inline the calls.
  benchmark::DoNotOptimize(call);
  for (auto _ : state) {
    // A std::any is built per call, so the baseline pays for the same wrapping and any_cast.
    for (int i = 0; i < kMessages; ++i) call(std::any(i));
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_DirectStdFunction)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
