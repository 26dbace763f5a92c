#pragma GCC optimize("no-devirtualize", "no-devirtualize-speculatively")
// Frame cost of the engine layer: waiting routines must cost nothing per
// frame, and a component's Update must cost about one virtual call.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_size.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"

namespace {

// (a debug build's smoke run takes minutes to start 100,000 routines)
const int kWaiting = bench::Size(100000, 1000);
const int kObjects = bench::Size(10000, 100);

class Host : public platform::Component {};

class Empty : public platform::Component {
 public:
  void Update() override {}
};

platform::Routine WaitTenSeconds() { co_yield platform::WaitForSeconds{10.0f}; }

void BM_EmptyFrame(benchmark::State& state) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  platform::GameObject::New("Host")->AddComponent<Host>();
  player.Tick();
  for (auto _ : state) {
    clock.Advance(1e-9);
    player.Tick();
  }
}
BENCHMARK(BM_EmptyFrame);

void BM_FrameWith100kWaitingRoutines(benchmark::State& state) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  auto* host = platform::GameObject::New("Host")->AddComponent<Host>();
  player.Tick();
  for (int i = 0; i < kWaiting; ++i) host->StartRoutine(WaitTenSeconds());
  for (auto _ : state) {
    clock.Advance(1e-9);  // stays far below the 10 s due time
    player.Tick();
  }
  state.counters["waiting"] = static_cast<double>(player.routines().RunningCount());
}
BENCHMARK(BM_FrameWith100kWaitingRoutines);

void BM_Frame10kComponentUpdates(benchmark::State& state) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  for (int i = 0; i < kObjects; ++i) platform::GameObject::New("O")->AddComponent<Empty>();
  player.Tick();
  for (auto _ : state) {
    player.Tick();
  }
}
BENCHMARK(BM_Frame10kComponentUpdates);

// The baseline must make real indirect calls, as the engine's loop does (it
// cannot see the component types): keep the compiler from devirtualising it.
struct Base {
  virtual ~Base() = default;
  virtual void Update() = 0;
};
struct Impl : Base {
  void Update() override {}
};

void BM_10kVirtualCalls(benchmark::State& state) {
  std::vector<std::unique_ptr<Base>> objects;
  for (int i = 0; i < kObjects; ++i) objects.push_back(std::make_unique<Impl>());
  for (auto _ : state) {
    for (auto& object : objects) object->Update();
  }
}
BENCHMARK(BM_10kVirtualCalls);

}  // namespace

BENCHMARK_MAIN();
