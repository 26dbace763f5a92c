// ByteArray against the plain alternatives: zlib called directly on the same
// 16 MB, and a memcpy loop for 1,000,000 int32 written then read with the
// same 64-byte growth (target: ByteArray <= 1.5x the loop). The ratios are
// printed at the end of the run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "ratio_report.h"
#include "util/byte_array.h"

namespace {

const int kMegabytes16 = bench::Size(16 << 20, 1 << 20);
const int kInts = bench::Size(1000000, 10000);

// Compressible but not trivial: words from a small vocabulary with random noise.
const std::vector<std::uint8_t>& Payload() {
  // Built once on first use and shared, so both sides work on the same bytes. The benchmarks fetch
  // it before their loops, which keeps the building out of the measured time.
  static const std::vector<std::uint8_t> payload = [] {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kMegabytes16);
    // A fixed seed gives the same payload on each run, so results can be compared between runs.
    std::mt19937 random(42);
    const char* words[] = {"asset ", "bundle ", "hero ", "map ", "\xE4\xB8\xAD ", "1024 ", "manifest "};
    while (bytes.size() < static_cast<std::size_t>(kMegabytes16)) {
      const char* w = words[random() % 7];
      bytes.insert(bytes.end(), w, w + std::strlen(w));
      if (random() % 5 == 0) bytes.push_back(static_cast<std::uint8_t>(random()));
    }
    // The last word and noise byte can overshoot by up to nine bytes; the cut restores the exact
    // size that the byte counts and the output buffer in BM_ZlibUncompress16MB rely on.
    bytes.resize(kMegabytes16);
    return bytes;
  }();
  return payload;
}

// Packed with ByteArray; both unpacking benchmarks read it, so they do equal work.
const std::vector<std::uint8_t>& Packed() {
  static const std::vector<std::uint8_t> packed = InterMsg::ByteArray::ZOutput(Payload(), 0, kMegabytes16, true);
  return packed;
}

void BM_ByteArrayCompress16MB(benchmark::State& state) {
  const auto& in = Payload();
  for (auto _ : state) benchmark::DoNotOptimize(InterMsg::ByteArray::ZOutput(in, 0, kMegabytes16, true));
  state.SetBytesProcessed(state.iterations() * kMegabytes16);
}

void BM_ZlibCompress16MB(benchmark::State& state) {
  const auto& in = Payload();
  for (auto _ : state) {
    // compressBound is the worst case; compress2 then sets length to the size really used, and out
    // shrinks to it.
    uLongf length = compressBound(in.size());
    std::vector<std::uint8_t> out(length);
    compress2(out.data(), &length, in.data(), in.size(), Z_DEFAULT_COMPRESSION);
    out.resize(length);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * kMegabytes16);
}

void BM_ByteArrayUncompress16MB(benchmark::State& state) {
  const auto& packed = Packed();
  for (auto _ : state) {
    benchmark::DoNotOptimize(InterMsg::ByteArray::ZOutput(packed, 0, static_cast<int>(packed.size()), false));
  }
  state.SetBytesProcessed(state.iterations() * kMegabytes16);
}

// zlib knowing the output size in advance: the best case for the direct call.
void BM_ZlibUncompress16MB(benchmark::State& state) {
  const auto& packed = Packed();
  for (auto _ : state) {
    uLongf length = kMegabytes16;
    std::vector<std::uint8_t> out(length);
    uncompress(out.data(), &length, packed.data(), packed.size());
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * kMegabytes16);
}

void BM_ByteArrayWriteReadInt32(benchmark::State& state) {
  for (auto _ : state) {
    // A new buffer per pass keeps the cost of growing in the measurement.
    InterMsg::ByteArray buffer;
    for (int i = 0; i < kInts; ++i) buffer.writeInt(i);
    // 0 to 999,999 adds up to 499,999,500,000, too much for 32 bits.
    std::int64_t sum = 0;
    for (int i = 0; i < kInts; ++i) sum += buffer.readInt();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kInts);
}

void BM_MemcpyWriteReadInt32(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    for (int i = 0; i < kInts; ++i) {
      // Grows once per 16 ints: 62,500 times for the 4,000,000 bytes.
      if (bytes.size() < at + 4) bytes.resize(bytes.size() + 64);
      std::memcpy(bytes.data() + at, &i, 4);
      at += 4;
    }
    std::int64_t sum = 0;
    // Stops at what was written, since growth by 64 can leave unused bytes at the end.
    for (std::size_t p = 0; p < at; p += 4) {
      std::int32_t v;
      std::memcpy(&v, bytes.data() + p, 4);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kInts);
}

}  // namespace

BENCHMARK(BM_ByteArrayCompress16MB)->Unit(benchmark::kMillisecond)->MinTime(bench::Size(3.0, 0.001));
BENCHMARK(BM_ZlibCompress16MB)->Unit(benchmark::kMillisecond)->MinTime(bench::Size(3.0, 0.001));
BENCHMARK(BM_ByteArrayUncompress16MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress16MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteArrayWriteReadInt32)->Unit(benchmark::kMillisecond)->Repetitions(bench::Size(5, 1));
BENCHMARK(BM_MemcpyWriteReadInt32)->Unit(benchmark::kMillisecond)->Repetitions(bench::Size(5, 1));

int main(int argc, char** argv) {
  // Pairs go by function name, so renaming a benchmark means changing it here too. Only the first
  // pair is given a limit, 1.5.
  return bench::RunWithRatios(argc, argv,
                              {{"BM_ByteArrayWriteReadInt32", "BM_MemcpyWriteReadInt32", 1.5},
                               {"BM_ByteArrayCompress16MB", "BM_ZlibCompress16MB"},
                               {"BM_ByteArrayUncompress16MB", "BM_ZlibUncompress16MB"}});
}
