// The delayed-link run's two jobs in C++ (bench/delayed_link/run drives it):
//
//   update_link_run tree DIR --size BYTES --files N [--list NAME=COUNT ...] [--init NAME=BASE ...]
//     writes N files of BYTES bytes each (distinct, incompressible) under
//     DIR/ab/, for each --list an update list of the first COUNT of them in
//     DIR/NAME/ (its files reached through DIR/NAME/ab, a link to DIR/ab) and
//     the list's paths, one a line, in DIR/NAME/paths.txt, and for each
//     --init an init reply DIR/NAME/query.php naming BASE as the content
//     address.
//   update_link_run check [--download-concurrency N]
//     succeeds when this build can run the update with these settings.
//   update_link_run update --init-url URL --data DIR --files N
//                          [--download-concurrency N] [--limit SECONDS]
//     runs one whole content update (init query to the boot's finish) on a
//     fresh data folder DIR, prints its seconds, and fails unless it
//     finished with N files downloaded.
//
// Exit 0 on success, 1 on a failed run, 2 on bad arguments or a setting
// this build does not have.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "update_flow_setup.h"
#include "util/file_helper.h"

namespace {

int Usage(const std::string& why) {
  std::fprintf(stderr, "update_link_run: %s\n", why.c_str());
  return 2;
}

// "--key value" pairs from argv[first] on; a key may repeat.
std::multimap<std::string, std::string> Options(int argc, char** argv, int first) {
  std::multimap<std::string, std::string> options;
  for (int i = first; i + 1 < argc; i += 2) options.emplace(argv[i], argv[i + 1]);
  return options;
}

std::string One(const std::multimap<std::string, std::string>& options, const std::string& key,
                const std::string& fallback = "") {
  const auto it = options.find(key);
  return it == options.end() ? fallback : it->second;
}

// Deterministic bytes that no transfer can compress: file i differs from every other.
std::string FileBytes(std::uint64_t i, std::size_t size) {
  std::string bytes(size, '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15ull * (i + 1);
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<char>(state);
  }
  return bytes;
}

int MakeTree(const std::string& dir, const std::multimap<std::string, std::string>& options) {
  const std::size_t size = std::stoul(One(options, "--size", "0"));
  const int files = std::stoi(One(options, "--files", "0"));
  if (size == 0 || files <= 0) return Usage("tree needs --size and --files");
  std::filesystem::create_directories(dir + "/ab");
  std::vector<std::string> records;
  for (int i = 0; i < files; ++i) {
    const std::string p = "ab/f" + std::to_string(i) + ".bin";
    const std::string bytes = FileBytes(static_cast<std::uint64_t>(i), size);
    test_support::WriteFile(dir + "/" + p, bytes);
    records.push_back(R"({"n":"f","m":")" + VardelEngine::FileHelper::GetMD5HashHex(bytes) + R"(","p":")" + p +
                      R"(","a":"","f":1,"s":)" + std::to_string(size) + "}");
  }
  const auto lists = options.equal_range("--list");
  for (auto it = lists.first; it != lists.second; ++it) {
    const std::string name = it->second.substr(0, it->second.find('='));
    const int count = std::min(files, std::stoi(it->second.substr(name.size() + 1)));
    const std::string folder = dir + "/" + name;
    std::filesystem::create_directories(folder);
    std::error_code ignored;
    std::filesystem::remove(folder + "/ab", ignored);
    std::filesystem::create_directory_symlink("../ab", folder + "/ab");
    std::string list = "[";
    std::string paths;
    for (int i = 0; i < count; ++i) {
      list += (i ? "," : "") + records[static_cast<std::size_t>(i)];
      paths += "ab/f" + std::to_string(i) + ".bin\n";
    }
    test_support::WriteFile(folder + "/unpackServer.json", list + "]");
    test_support::WriteFile(folder + "/paths.txt", paths);
  }
  const auto inits = options.equal_range("--init");
  for (auto it = inits.first; it != inits.second; ++it) {
    const std::string name = it->second.substr(0, it->second.find('='));
    const std::string base = it->second.substr(name.size() + 1);
    std::filesystem::create_directories(dir + "/" + name);
    test_support::WriteFile(dir + "/" + name + "/query.php", R"({"param_list":{"update_url":")" + base +
                                                                 R"(","switch_list":{"update_assets":true}},)"
                                                                 R"("version_info":{"assets_info":{"version":"2"}}})");
  }
  return 0;
}

// The update keeps one file in flight until the chain has a concurrency
// setting; asking for more must not pass for a measured figure.
bool SetDownloadConcurrency(int inFlight) {
  if (inFlight < 1 || inFlight > 64) return false;
  VardelEngine::GameHttpManager::DownloadConcurrency = inFlight;
  return true;
}

int CheckSettings(const std::multimap<std::string, std::string>& options) {
  const int concurrency = std::stoi(One(options, "--download-concurrency", "1"));
  if (!SetDownloadConcurrency(concurrency)) {
    return Usage("this build has no download concurrency setting (asked for " + std::to_string(concurrency) + ")");
  }
  return 0;
}

int RunUpdate(const std::multimap<std::string, std::string>& options) {
  const std::string initUrl = One(options, "--init-url");
  const std::string data = One(options, "--data");
  const int files = std::stoi(One(options, "--files", "0"));
  if (initUrl.empty() || data.empty() || files <= 0) return Usage("update needs --init-url, --data and --files");
  if (const int refused = CheckSettings(options)) return refused;
  std::filesystem::create_directories(data);
  bench::UpdateFlowSetup flow(data, initUrl);
  const auto start = std::chrono::steady_clock::now();
  const bool finished = flow.Run(std::chrono::seconds(std::stoi(One(options, "--limit", "300"))));
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  if (!finished || flow.http().curerntUpdateAssetsCount != files) {
    std::fprintf(stderr, "update_link_run: the update %s with %d of %d files\n", finished ? "finished" : "stopped",
                 flow.http().curerntUpdateAssetsCount, files);
    return 1;
  }
  std::printf("%.3f\n", seconds.count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "tree" && argc > 2) return MakeTree(argv[2], Options(argc, argv, 3));
  if (mode == "check") return CheckSettings(Options(argc, argv, 2));
  if (mode == "update") return RunUpdate(Options(argc, argv, 2));
  return Usage("usage: update_link_run tree DIR ... | check ... | update --init-url URL --data DIR --files N ...");
}
