// 100,000 calls with a string argument through the Java bridge (JNI, a real
// JVM) against the same number of direct C++ calls doing the same work;
// prints both figures and their ratio from one run. Target: at most 1 us per
// bridge call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench_size.h"
#include "bridge/jni/test_jvm.h"
#include "platform/java/java_class.h"

namespace {

const int kCalls = bench::Size(100'000, 1000);

// The C++ twin of Probe.length: UTF-16 units of the text.
[[gnu::noipa]] std::int32_t DirectLength(const std::string& text) {
  std::int32_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

[[gnu::noipa]] void DirectTake(const std::string& text) { benchmark::DoNotOptimize(text.data()); }

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

template <class Bridge, class Direct>
void Compare(benchmark::State& state, Bridge bridge, Direct direct) {
  Zad::testing::StartTestJvm();
  const std::string text = "logStartCheckGameVersionClient";
  for (int i = 0; i < 1000; ++i) bridge(text);  // first calls look methods up
  double bridgeSeconds = 0, directSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) bridge(text);
    bridgeSeconds += Seconds(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) direct(text);
    directSeconds += Seconds(start);
  }
  const double calls = static_cast<double>(state.iterations()) * kCalls;
  state.counters["bridge_ns_per_call"] = bridgeSeconds * 1e9 / calls;
  state.counters["direct_ns_per_call"] = directSeconds * 1e9 / calls;
  state.counters["ratio"] = bridgeSeconds / directSeconds;
}

void BM_StringArgumentIntResult(benchmark::State& state) {
  const platform::JavaClass probe("com.zad.testing.Probe");
  std::int64_t sum = 0;
  Compare(
      state, [&](const std::string& text) { sum += probe.CallStatic<std::int32_t>("length", text); },
      [&](const std::string& text) { sum += DirectLength(text); });
  benchmark::DoNotOptimize(sum);
}

void BM_StringArgumentVoid(benchmark::State& state) {
  const platform::JavaClass probe("com.zad.testing.Probe");
  Compare(
      state, [&](const std::string& text) { probe.CallStatic("take", text); },
      [](const std::string& text) { DirectTake(text); });
}

}  // namespace

int main(int argc, char** argv) {
  Zad::testing::StartTestJvm();  // before the benchmarks, outside their timing
  benchmark::RegisterBenchmark("BM_StringArgumentIntResult", BM_StringArgumentIntResult)
      ->Iterations(bench::Size(10, 1))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_StringArgumentVoid", BM_StringArgumentVoid)
      ->Iterations(bench::Size(10, 1))
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
