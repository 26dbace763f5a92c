// Loading a content bundle whose templates form one chain, each naming the
// next as an asset: every asset loaded, as a descrambled main-asset load
// does, and the first one alone. A chain longer than the reference depth is
// refused; what matters is that refusing it costs time in proportion to its
// length. Target: a chain of 60,000 templates (about 6 MB) in under 1 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bundle/bundle_writer.h"
#include "platform/bundle/asset_bundle.h"
#include "platform/objects/template.h"
#include "support/log_capture.h"

namespace {

// Templates t0 .. t(links-1), each about 100 bytes, each naming the next.
std::vector<std::uint8_t> Chain(int links) {
  bundle::BundleWriter writer("chain");
  for (int i = 0; i < links; ++i) {
    std::string text = R"({"name": "node)" + std::to_string(i) + R"(", "components": [{"type": "Probe")";
    if (i + 1 < links) text += R"(, "fields": {"next": {"$asset": "t)" + std::to_string(i + 1) + R"("}})";
    text += R"(}], "active": true})";
    writer.AddAsset(platform::AssetKind::Template, "t" + std::to_string(i), text);
  }
  return writer.Build();
}

void BM_LoadAllOfAChain(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = Chain(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The refusals are logged; captured here so the console stays readable.
    test_support::ScopedLogCapture log;
    auto bundle = platform::AssetBundle::LoadFromMemory(bytes);
    benchmark::DoNotOptimize(bundle->LoadAllAssets());
    bundle->Unload(true);
  }
  state.counters["bundle_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

void BM_LoadTheHeadOfAChain(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = Chain(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    test_support::ScopedLogCapture log;
    auto bundle = platform::AssetBundle::LoadFromMemory(bytes);
    benchmark::DoNotOptimize(bundle->LoadAsset("t0"));
    bundle->Unload(true);
  }
}

BENCHMARK(BM_LoadAllOfAChain)->Arg(1'000)->Arg(10'000)->Arg(60'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTheHeadOfAChain)->Arg(60'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
