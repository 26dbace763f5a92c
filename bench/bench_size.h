// Full size or smoke size. A smoke run (VARDEL_BENCH_SMOKE=1, what
// scripts/test does) only shows that a benchmark builds and runs: small
// inputs, one short pass, no target enforced.
//
//   const int kFiles = bench::Size(2000, 20);
//   BENCHMARK(BM_X)->MinTime(bench::Size(3.0, 0.001))->Repetitions(bench::Size(8, 1));
#pragma once

#include <cstdlib>
#include <string_view>

namespace bench {

inline bool Smoke() {
  static const bool smoke = [] {
    const char* value = std::getenv("VARDEL_BENCH_SMOKE");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
  }();
  return smoke;
}

template <class T>
T Size(T full, T smoke) {
  return Smoke() ? smoke : full;
}

}  // namespace bench
