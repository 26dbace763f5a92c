// Reading and comparing a 100,000-record update list against a 100,000-record
// cache manifest (the update service's path: both files read, parsed into the
// manifest maps, compared with the cache-file test over 100,000 cache files
// that are there), against a plain simdjson parse of the same bytes in the
// same run. Target: at most 3x.
//
//   build/release/manifest_bench                  timings and the ratio
//   build/release/manifest_bench --peak-memory    peak memory of one comparison
//                                                 against the bytes of the two files (target: at most 3x)
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>
#include <simdjson.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <utility>

#include "ratio_report.h"
#include "support/temp_folder.h"
#include "update/cache_file_index.h"
#include "update/manifest_compare.h"
#include "update/manifest_format.h"
#include "util/file_helper.h"

namespace {

const int kRecords = bench::Size(100000, 1000);

struct Files {
  test_support::TempFolder folder{"manifest-bench"};
  std::string server;
  std::string cache;
  std::string cacheFolder;
  std::size_t bytes = 0;

  Files() {
    server = folder.path() + "/unpackServer.json";
    cache = folder.path() + "/unpackCache.json";
    cacheFolder = folder.path() + "/cache/";
    std::string serverText = "[", cacheText = "[";
    for (int i = 0; i < kRecords; ++i) {
      const std::string name = fmt::format("hero_{:06}.assetbundle", i);
      const std::string m = VardelEngine::FileHelper::GetMD5HashHex(name);
      // One in ten changed since the cache got it, one in five fetched on first use.
      const std::string old = i % 10 == 3 ? VardelEngine::FileHelper::GetMD5HashHex(name + "old") : m;
      const int f = i % 5 == 0 ? 0 : 1;
      const char* comma = i ? "," : "";
      serverText += fmt::format(R"({}{{"n":"{}","m":"{}","p":"ab/heroes/{}","a":"","f":{},"s":{}}})", comma, name, m,
                                name, f, 1000 + i);
      cacheText += fmt::format(R"({}{{"n":"{}","m":"{}","p":"ab/heroes/{}","a":"","f":{},"s":{}}})", comma, name, old,
                               name, f, 1000 + i);
    }
    serverText += "]";
    // The cache manifest names files that are there.
    std::filesystem::create_directories(cacheFolder + "ab/heroes");
    for (int i = 0; i < kRecords; ++i) std::ofstream(cacheFolder + fmt::format("ab/heroes/hero_{:06}.assetbundle", i));
    cacheText += "]";
    std::ofstream(server, std::ios::binary) << serverText;
    std::ofstream(cache, std::ios::binary) << cacheText;
    bytes = serverText.size() + cacheText.size();
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

struct Maps {
  VardelEngine::ManifestMap server, cache, none;
};

// `reader` null: one made for the file and gone after it, as in the update flow.
void Read(VardelEngine::ManifestReader* reader, const std::string& path, VardelEngine::ManifestMap* map) {
  std::string error;
  std::string text = VardelEngine::ReadStateFileText(path);
  if (!(reader ? reader->Read(std::move(text), "bench", map, &error)
               : VardelEngine::ReadManifest(std::move(text), "bench", map, &error))) {
    std::fprintf(stderr, "manifest_bench: %s\n", error.c_str());
    std::abort();
  }
}

// As the update service does it: the cache manifest is in memory (read at
// start), the cache folder is listed for it on a worker while the update list
// is read and compared; the file test waits for the listing. In the timings `reader` plays the part
// of the baseline's parser, made once for the run.
std::size_t ReadAndCompare(const Files& files, VardelEngine::ManifestReader* reader, bool worker = true) {
  Maps maps;
  Read(reader, files.cache, &maps.cache);
  std::future<VardelEngine::CacheFileIndex> listing;
  if (worker) listing = VardelEngine::CacheFileIndex::ScanAsync(files.cacheFolder, maps.cache);
  Read(reader, files.server, &maps.server);
  if (worker)
    return VardelEngine::NeedDownload(maps.server, maps.cache, maps.none, maps.none, std::move(listing)).Count();
  const auto index = VardelEngine::CacheFileIndex::Scan(files.cacheFolder, maps.cache);
  return VardelEngine::NeedDownload(maps.server, maps.cache, maps.none, maps.none, index).Count();
}

void BM_ReadAndCompare(benchmark::State& state) {
  const Files& files = TheFiles();
  VardelEngine::ManifestReader reader;
  for (auto _ : state) benchmark::DoNotOptimize(ReadAndCompare(files, &reader));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.bytes));
}
BENCHMARK(BM_ReadAndCompare)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Size(0.3, 0.001))
    ->Repetitions(bench::Size(8, 1));

// The same with the folder listed after the update list is read, before the
// comparison: what listing on a worker saves (no target).
void BM_ReadAndCompareOneThread(benchmark::State& state) {
  const Files& files = TheFiles();
  VardelEngine::ManifestReader reader;
  for (auto _ : state) benchmark::DoNotOptimize(ReadAndCompare(files, &reader, false));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.bytes));
}
BENCHMARK(BM_ReadAndCompareOneThread)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Size(0.3, 0.001))
    ->Repetitions(bench::Size(8, 1));

void BM_SimdjsonParse(benchmark::State& state) {
  const Files& files = TheFiles();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    for (const std::string* path : {&files.server, &files.cache}) {
      simdjson::padded_string text;
      if (simdjson::padded_string::load(*path).get(text)) std::abort();
      simdjson::dom::element root;
      if (parser.parse(text).get(root)) std::abort();
      benchmark::DoNotOptimize(root);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.bytes));
}
BENCHMARK(BM_SimdjsonParse)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(bench::Size(0.3, 0.001))
    ->Repetitions(bench::Size(8, 1));

std::size_t StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::strlen(field)));
  }
  return 0;
}

int PeakMemory() {
  const Files& files = TheFiles();
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak at the current size
  const std::size_t before = StatusKilobytes("VmRSS:");
  const std::size_t needDown = ReadAndCompare(files, nullptr);
  const std::size_t peak = StatusKilobytes("VmHWM:");
  const double used = static_cast<double>(peak - before) * 1024;
  const double ratio = used / static_cast<double>(files.bytes);
  std::printf("files %.1f MB, peak above start %.1f MB, ratio %.2f (target <= 3), %zu to download\n",
              static_cast<double>(files.bytes) / 1e6, used / 1e6, ratio, needDown);
  bench::AppendRatioRow("peak MB of one comparison", "MB of the two files", used / 1e6,
                        static_cast<double>(files.bytes) / 1e6, ratio, 3, ratio <= 3);
  return ratio <= 3 || bench::Smoke() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--peak-memory") return PeakMemory();
  std::printf("simdjson implementation: %s\n", simdjson::get_active_implementation()->name().c_str());
  return bench::RunWithRatios(
      argc, argv,
      {{"BM_ReadAndCompare", "BM_SimdjsonParse", 3.0}, {"BM_ReadAndCompareOneThread", "BM_SimdjsonParse", 0}});
}
