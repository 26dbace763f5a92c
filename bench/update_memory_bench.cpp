// Peak memory of a whole content update of about 500 MB in files of 1-64 MB
// from the development server (its own process, so the server's buffers do
// not count), run in-process through the update flow (target: the peak
// resident size at most 64 MB above idle). Not a Google Benchmark: one run,
// figures printed. The content tree and the data folder live in a temporary
// folder that is removed at the end.
//
//   build/release/update_memory_bench
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "bench_size.h"
#include "platform/files/md5.h"
#include "ratio_table.h"
#include "support/temp_folder.h"
#include "update/game_http_manager.h"
#include "update_flow_setup.h"

extern char** environ;

namespace {

constexpr std::int64_t kMB = 1 << 20;
const std::int64_t kTotal = bench::Size(500 * kMB, 8 * kMB);
constexpr std::int64_t kTarget = 64 * kMB;  // the peak above idle

// VmRSS or VmHWM of this process in bytes.
std::int64_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size())) * 1024;
  }
  return -1;
}

// Starts the peak over from the current size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Files of 1-64 MB adding up to about 500 MB, and their list.
std::int64_t WriteContent(const std::string& tree) {
  std::filesystem::create_directories(tree + "ab");
  std::vector<char> block(kMB);
  std::string list = "[";
  std::int64_t total = 0;
  for (int i = 0; total < kTotal; ++i) {
    const std::int64_t size = std::min<std::int64_t>((1 + (i * 37) % 64) * kMB, kTotal - total + kMB);
    const std::string p = "ab/f" + std::to_string(i) + ".bin";
    std::ofstream out(tree + p, std::ios::binary);
    platform::Md5 md5;
    for (std::int64_t at = 0; at < size; at += kMB) {
      for (std::size_t j = 0; j < block.size(); j += 4096) block[j] = static_cast<char>(i + at / kMB + j);
      out.write(block.data(), kMB);
      md5.Update(block.data(), block.size());
    }
    list += std::string(i ? "," : "") + R"({"n":"f","m":")" + md5.HexDigest() + R"(","p":")" + p +
            R"(","a":"","f":1,"s":)" + std::to_string(size) + "}";
    total += size;
  }
  std::ofstream(tree + "unpackServer.json") << list << "]";
  return total;
}

// The development server as a child process; its addresses once it listens.
struct DevServerProcess {
  pid_t pid = -1;
  std::string initUrl;

  DevServerProcess(const std::string& folder, const std::string& tree) {
    const std::string reply = folder + "/reply.json";
    const std::string ready = folder + "/ready";
    std::ofstream(reply) << R"({"param_list":{"update_url":"${CONTENT_URL}","switch_list":{"update_assets":true}},)"
                            R"("version_info":{"assets_info":{"version":"2"}}})";
    const std::string server =
        std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/tools/dev_server/vardel-dev-server";
    std::vector<std::string> args = {server, "--content", tree, "--init", reply, "--ready", ready};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, server.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      pid = -1;
      return;
    }
    for (int i = 0; i < 200 && !std::filesystem::exists(ready); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(ready);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("init=", 0) == 0) initUrl = line.substr(5);
    }
  }
  ~DevServerProcess() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

struct Figures {
  bool finished = false;
  int files = 0;
  double seconds = 0;
  std::int64_t idle = 0;
  std::int64_t peak = 0;
};

// One whole update into the fresh data folder `data`.
Figures RunUpdate(const std::string& data, const std::string& initUrl) {
  std::filesystem::create_directories(data);
  bench::UpdateFlowSetup flow(data, initUrl);
  Figures figures;
  figures.idle = StatusBytes("VmRSS:");
  ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  figures.finished = flow.Run(std::chrono::minutes(10));
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peak = StatusBytes("VmHWM:");
  figures.files = flow.http().curerntUpdateAssetsCount;
  return figures;
}

void Print(const char* name, const Figures& figures, std::int64_t total) {
  std::printf(
      "%-28s %3d files, %.1f MB in %.2f s (%.0f MB/s); resident idle %.1f MB, peak %.1f MB, above idle %.1f MB\n", name,
      figures.files, static_cast<double>(total) / kMB, figures.seconds,
      static_cast<double>(total) / kMB / figures.seconds, static_cast<double>(figures.idle) / kMB,
      static_cast<double>(figures.peak) / kMB, static_cast<double>(figures.peak - figures.idle) / kMB);
}

}  // namespace

int main() {
  test_support::TempFolder folder("vardel-memory-bench");
  const std::string tree = folder.path() + "/tree/";
  const std::int64_t total = WriteContent(tree);
  DevServerProcess server(folder.path(), tree);
  if (server.initUrl.empty()) {
    std::fprintf(stderr, "the development server did not start\n");
    return 1;
  }
  const std::string initUrl = server.initUrl + ",example.test";
  const Figures streamed = RunUpdate(folder.path() + "/data", initUrl);
  // The same update with every file held whole in memory, as before streaming.
  const std::int64_t setting = VardelEngine::GameHttpManager::StreamDownloadAbove;
  VardelEngine::GameHttpManager::StreamDownloadAbove = std::numeric_limits<std::int64_t>::max();
  const Figures whole = RunUpdate(folder.path() + "/data-whole", initUrl);
  VardelEngine::GameHttpManager::StreamDownloadAbove = setting;
  if (!streamed.finished || !whole.finished) {
    std::fprintf(stderr, "the update did not finish\n");
    return 1;
  }
  Print("streamed above 8 MB:", streamed, total);
  Print("every file in memory:", whole, total);
  const std::int64_t above = streamed.peak - streamed.idle;
  const bool ok = above <= kTarget;
  std::printf("peak above idle %.1f MB (target <= 64 MB) %s\n", static_cast<double>(above) / kMB, ok ? "ok" : "MISSED");
  bench::AppendRatioRow("peak resident MB above idle", "64 MB", static_cast<double>(above) / kMB,
                        static_cast<double>(kTarget) / kMB, static_cast<double>(above) / kTarget, 1, ok);
  // Small sizes say nothing about the target.
  return ok || bench::Smoke() ? 0 : 1;
}
