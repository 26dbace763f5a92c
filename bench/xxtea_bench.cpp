// XXTEA decryption of a 20 MB game-module image: Xxtea::Decrypt (bytes in,
// plaintext bytes out) against a plain reference loop of the same cipher that
// copies the image into words once and decrypts them in place (target:
// Decrypt <= 1.1x the reference). The ratio is printed at the end of the run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "loader/xxtea.h"
#include "ratio_report.h"

namespace {

const std::size_t kImageSize = bench::Size(std::size_t{20} << 20, std::size_t{1} << 20);
constexpr char kKey[] = "bench-module-key18";

const std::vector<std::uint8_t>& Image() {
  static const std::vector<std::uint8_t> image = [] {
    std::vector<std::uint8_t> plain(kImageSize - 4);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 131 + i / 4099);
    return VardelEngine::Xxtea::Encrypt(plain, kKey);
  }();
  return image;
}

// The textbook decoding loop over 32-bit words.
void ReferenceDecrypt(std::uint32_t* v, std::size_t n, const VardelEngine::Xxtea::Key& key) {
  std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
  std::uint32_t sum = rounds * VardelEngine::Xxtea::kDelta;
  std::uint32_t y = v[0], z;
  do {
    const std::uint32_t e = (sum >> 2) & 3;
    std::size_t p;
    for (p = n - 1; p > 0; p--) {
      z = v[p - 1];
      y = v[p] -= (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)));
    }
    z = v[n - 1];
    y = v[0] -= (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)));
    sum -= VardelEngine::Xxtea::kDelta;
  } while (--rounds);
}

void BM_XxteaDecrypt20MB(benchmark::State& state) {
  const auto& image = Image();
  for (auto _ : state) {
    auto plain = VardelEngine::Xxtea::Decrypt(image, kKey);
    if (!plain) state.SkipWithError("no result");
    benchmark::DoNotOptimize(plain);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageSize));
}

void BM_ReferenceDecrypt20MB(benchmark::State& state) {
  const auto& image = Image();
  const auto key = VardelEngine::Xxtea::KeyWords(kKey);
  for (auto _ : state) {
    std::vector<std::uint32_t> words(image.size() / 4);
    std::memcpy(words.data(), image.data(), image.size());
    ReferenceDecrypt(words.data(), words.size(), key);
    if (words.back() != kImageSize - 4) state.SkipWithError("wrong plaintext length");
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageSize));
}

}  // namespace

BENCHMARK(BM_XxteaDecrypt20MB)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Size(1.0, 0.001))
    ->Repetitions(bench::Size(5, 1));
BENCHMARK(BM_ReferenceDecrypt20MB)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Size(1.0, 0.001))
    ->Repetitions(bench::Size(5, 1));

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_XxteaDecrypt20MB", "BM_ReferenceDecrypt20MB", 1.1}});
}
