// A whole content update from the development server: init query, update
// list, 2,000 files of 4 KB downloaded, checked, written and recorded one
// after another, against the curl command-line tool fetching the same URL
// list sequentially over one connection into files, in the same run
// (target <= 1.2x).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dev_server/dev_server.h"
#include "ratio_report.h"
#include "support/temp_folder.h"
#include "update_flow_run.h"
#include "util/file_helper.h"

namespace {

// Both benchmarks fetch the same files from one in-process server, which is built on first use and
// kept until exit. Each entry in the update list takes its hash and size from the very bytes
// written to disk. The reporter then divides the two times, finding them by the function names
// given in main.
const int kCount = bench::Size(2000, 20);
constexpr std::size_t kSize = 4096;

struct Content {
  // Order matters: tree reads folder's path, and the server is destroyed before the folder it
  // serves.
  test_support::TempFolder folder{"vardel-update-bench"};
  std::string tree = folder.path() + "/tree/";
  std::unique_ptr<dev_server::DevServer> server;

  Content() {
    std::filesystem::create_directories(tree + "ab");
    std::string list = "[";
    for (int i = 0; i < kCount; ++i) {
      std::string bytes(kSize, static_cast<char>('a' + i % 26));
      // Makes contents differ where the fill letter repeats: files 0 and 26 are both filled with
      // 'a' but start with "0" and "26". The length stays 4096.
      bytes.replace(0, std::to_string(i).size(), std::to_string(i));
      const std::string p = "ab/f" + std::to_string(i) + ".bin";
      std::ofstream(tree + p, std::ios::binary) << bytes;
      list += std::string(i ? "," : "") + R"({"n":"f","m":")" + VardelEngine::FileHelper::GetMD5HashHex(bytes) +
              R"(","p":")" + p + R"(","a":"","f":1,"s":)" + std::to_string(kSize) + "}";
    }
    std::ofstream(tree + "unpackServer.json") << list << "]";
    server = std::make_unique<dev_server::DevServer>(dev_server::DevServerOptions{
        .contentRoot = tree,
        .initReply = R"({"param_list":{"update_url":"${CONTENT_URL}","switch_list":{"update_assets":true}},)"
                     R"("version_info":{"assets_info":{"version":"2"}}})"});
  }
};

// Called before the timed loops, so building the tree is not measured.
Content& TheContent() {
  static Content content;
  return content;
}

void BM_UpdateFlow(benchmark::State& state) {
  Content& content = TheContent();
  bench::RunUpdateFlow(state, content.server->InitUrl() + ",example.test", kCount);
}

void BM_CurlToolSameList(benchmark::State& state) {
  Content& content = TheContent();
  std::vector<std::string> urls;
  for (int i = 0; i < kCount; ++i) urls.push_back(content.server->ContentUrl() + "ab/f" + std::to_string(i) + ".bin");
  bench::RunCurlList(state, content.folder.path(), urls);
}

// Real time, because the work includes waiting on the network and, for the baseline, a child
// process.
BENCHMARK(BM_UpdateFlow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Size(3, 1));
BENCHMARK(BM_CurlToolSameList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Size(3, 1));

}  // namespace

int main(int argc, char** argv) {
  // With curl at 1000 ms, an update of 1300 ms gives 1.3 and fails a full run.
  return bench::RunWithRatios(argc, argv, {{"BM_UpdateFlow", "BM_CurlToolSameList", 1.2}});
}
