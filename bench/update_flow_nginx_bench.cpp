// The whole content update of 2,000 files of 4 KB, as the update benchmark
// runs it, but served by nginx (a production static server with keep-alive
// and sendfile) instead of the development server; the baseline is the curl
// command-line tool fetching the same URL list from the same nginx over one
// connection into files, in the same run (target <= 1.2x).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ratio_report.h"
#include "support/file_bytes.h"
#include "support/nginx_server.h"
#include "support/temp_folder.h"
#include "update_flow_run.h"
#include "util/file_helper.h"

namespace {

const int kFiles = bench::Size(2000, 20);
constexpr std::size_t kBytes = 4096;

// The content tree with its update list and, at the init query's path, the
// reply naming nginx: a static server answers the query from a file.
struct NginxContent {
  test_support::TempFolder folder{"vardel-nginx-bench"};
  std::string tree = folder.path() + "/tree/";
  std::unique_ptr<test_support::NginxServer> nginx;

  NginxContent() {
    std::filesystem::create_directories(tree + "ab");
    std::string list;
    for (int i = 0; i < kFiles; ++i) {
      const std::string p = "ab/n" + std::to_string(i) + ".bin";
      std::string bytes(kBytes, static_cast<char>('A' + i % 26));
      bytes.replace(0, std::to_string(i).size(), std::to_string(i));
      test_support::WriteFile(tree + p, bytes);
      list += (i ? "," : "[") + std::string(R"({"n":"n","m":")") + VardelEngine::FileHelper::GetMD5HashHex(bytes) +
              R"(","p":")" + p + R"(","a":"","f":1,"s":)" + std::to_string(kBytes) + "}";
    }
    test_support::WriteFile(tree + "unpackServer.json", list + "]");
    nginx = std::make_unique<test_support::NginxServer>(test_support::NginxOptions{.root = tree});
    if (!nginx->running()) return;
    test_support::WriteFile(tree + "query.php", R"({"param_list":{"update_url":")" + nginx->Base() +
                                                    R"(","switch_list":{"update_assets":true}},)"
                                                    R"("version_info":{"assets_info":{"version":"2"}}})");
  }
};

NginxContent& TheContent() {
  static NginxContent content;
  return content;
}

void BM_UpdateFlowNginx(benchmark::State& state) {
  NginxContent& content = TheContent();
  if (!content.nginx->running()) {
    state.SkipWithError(("nginx: " + content.nginx->error()).c_str());
    return;
  }
  bench::RunUpdateFlow(state, content.nginx->Base() + "query.php", kFiles);
}

void BM_CurlToolFromNginx(benchmark::State& state) {
  NginxContent& content = TheContent();
  if (!content.nginx->running()) {
    state.SkipWithError(("nginx: " + content.nginx->error()).c_str());
    return;
  }
  std::vector<std::string> urls;
  for (int i = 0; i < kFiles; ++i) urls.push_back(content.nginx->Base() + "ab/n" + std::to_string(i) + ".bin");
  bench::RunCurlList(state, content.folder.path(), urls);
}

BENCHMARK(BM_UpdateFlowNginx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Size(3, 1));
BENCHMARK(BM_CurlToolFromNginx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::Size(3, 1));

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_UpdateFlowNginx", "BM_CurlToolFromNginx", 1.2}});
}
