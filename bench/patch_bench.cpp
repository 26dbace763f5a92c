// Binary patches, one run each, figures printed (targets in brackets):
//   1. a 20 MB bundle with 1 % of its bytes changed in a few places: the
//      patch's size [at most 5 % of the file];
//   2. applying a patch to a 100 MB file against writing the file [at most
//      1.5 times the time; peak memory at most 64 MB above idle];
//   3. the pipeline's patch step for 500 MB of content with 3 previous
//      versions [at most 60 s; run it pinned to 2 cores: taskset -c 0,1].
// Content is noise (bundles are compressed), written to a temporary folder
// removed at the end.
//
//   taskset -c 0,1 build/release/patch_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_size.h"
#include "content_pipeline/patch_maker.h"
#include "platform/files/atomic_file.h"
#include "support/temp_folder.h"
#include "update/patch_apply.h"
#include "util/file_helper.h"

namespace {

// Binary megabytes: 20 * kMB is 20,971,520 bytes, and the printed sizes divide by the same unit.
constexpr std::size_t kMB = std::size_t{1} << 20;
using Clock = std::chrono::steady_clock;

// The same size and seed give the same bytes, so runs are repeatable. Only whole 8-byte words are
// filled: for 41,943 bytes the last 7 stay zero.
std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = random();
    std::memcpy(&bytes[i], &word, 8);
  }
  return bytes;
}

// `share` of the bytes replaced in `places` runs spread over the file.
std::string Changed(std::string bytes, double share, int places, unsigned seed) {
  // Rounded down to whole bytes: 1 % of 20 MB in 5 places gives runs of 41,943 bytes.
  const std::size_t run = static_cast<std::size_t>(static_cast<double>(bytes.size()) * share / places);
  for (int i = 0; i < places; ++i) {
    // Runs start 1000 bytes into equal slices, for 20 MB in 5 places at 1000, 4,195,304 and so on.
    // 1000 + run must fit in a slice; past the end of the string, replace would lengthen it and
    // the file size would change.
    const std::size_t at = bytes.size() / static_cast<std::size_t>(places) * static_cast<std::size_t>(i) + 1000;
    bytes.replace(at, run, Noise(run, seed + static_cast<unsigned>(i)));
  }
  return bytes;
}

void Write(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Takes a field name with its colon, such as "VmRSS:", matched at the start of a line. stoll skips
// the padding and stops before the unit, so a value of 2048 kB returns 2,097,152. Returns -1 when
// no line matches.
std::int64_t StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size())) * 1024;
  }
  return -1;
}

std::string Patch(const std::string& reference, const std::string& target) {
  std::string error;
  const std::vector<std::uint8_t> patch = content_pipeline::MakePatch(reference, target, &error);
  if (!error.empty()) std::fprintf(stderr, "patch_bench: %s\n", error.c_str());
  return std::string(patch.begin(), patch.end());
}

void PatchSize() {
  const std::size_t size = bench::Size(20 * kMB, kMB);
  const std::string old = Noise(size, 1);
  const std::string patch = Patch(old, Changed(old, 0.01, 5, 2));
  std::printf("patch of a %zu MB bundle with 1 %% changed: %zu bytes, %.2f %% of the file [<= 5 %%]\n", size / kMB,
              patch.size(), 100.0 * static_cast<double>(patch.size()) / static_cast<double>(size));
}

void Apply(const std::string& folder) {
  const std::size_t size = bench::Size(100 * kMB, 2 * kMB);
  std::string old = Noise(size, 3);
  std::string fresh = Changed(old, 0.01, 5, 4);
  Write(folder + "/reference", old);
  Write(folder + "/patch", Patch(old, fresh));
  // clear alone keeps the capacity; shrink_to_fit asks for the memory back, so this copy does not
  // raise the idle figure read later.
  old.clear();
  old.shrink_to_fit();
  std::string error;
  // Writing the file whole, as a download does: a temporary file committed durably.
  auto start = Clock::now();
  {
    auto file = platform::AtomicFile::Create(folder + "/written", &error);
    // The view hands out 1 MB pieces without copying, and substr clips the last one at the end.
    for (std::size_t at = 0; at < fresh.size(); at += kMB) file->Write(std::string_view(fresh).substr(at, kMB));
    file->Commit(&error);
  }
  const double write = Seconds(start);
  start = Clock::now();
  // Timed apart from the write, so the result can be compared with a plain write and with write
  // plus check. The hash also stands in for the content, which is freed next.
  const std::string expected = VardelEngine::FileHelper::GetMD5HashHex(fresh);
  const double md5 = Seconds(start);
  fresh.clear();
  fresh.shrink_to_fit();
  // Resets VmHWM to the current resident size. Without this, it would still hold the peak of the
  // set-up above, when whole files were in memory.
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::int64_t idle = StatusBytes("VmRSS:");
  // VmHWM is a peak kept by the kernel, but it counts mapped file pages too. RssAnon leaves those
  // out and has no such peak, so it is sampled between steps.
  const std::int64_t idleAnon = StatusBytes("RssAnon:");
  std::int64_t peakAnon = idleAnon;
  start = Clock::now();
  bool ok = false;
  {
    auto apply = VardelEngine::PatchApply::Start(folder + "/reference", folder + "/patch", folder + "/target",
                                                 static_cast<std::int64_t>(size), &error);
    // A failed Start leaves ok false, which the printed line reports.
    if (apply) {
      while (!apply->Step()) peakAnon = std::max(peakAnon, StatusBytes("RssAnon:"));
      // The loop body is skipped once Step returns true, so the last step needs its own sample.
      peakAnon = std::max(peakAnon, StatusBytes("RssAnon:"));
      ok = !apply->error() && apply->md5() == expected;
      // Committed only after the MD5 matches, and within the timed part, as the plain write's
      // Commit was.
      if (ok) apply->TakeFile()->Commit(&error);
    }
  }
  const double applied = Seconds(start);
  const std::int64_t peak = StatusBytes("VmHWM:");
  std::printf("apply to a %zu MB file: %.3f s, writing it %.3f s: %.2f x [<= 1.5 x]%s\n", size / kMB, applied, write,
              applied / write, ok ? "" : " (APPLY FAILED)");
  std::printf("  against writing it and checking its MD5 (as a download does), %.3f s: %.2f x\n", write + md5,
              applied / (write + md5));
  std::printf("  peak above idle: %.1f MB anonymous [<= 64 MB], %.1f MB resident with the mapped files' pages\n",
              static_cast<double>(peakAnon - idleAnon) / kMB, static_cast<double>(peak - idle) / kMB);
}

// Lays out three earlier versions and the current content as folders, then times AddPatches alone.
// At full size that is 500 / 10 = 50 files.
void PipelineStep(const std::string& folder) {
  const std::size_t total = bench::Size(500 * kMB, 8 * kMB);
  const std::size_t fileSize = bench::Size(10 * kMB, kMB);
  const std::size_t files = total / fileSize;
  std::vector<VardelEngine::UnpackAssetsData> records;
  std::vector<std::string> previous;
  // Newest first: v3, v2, v1.
  for (int version = 3; version >= 1; --version) previous.push_back(folder + "/v" + std::to_string(version));
  for (std::size_t i = 0; i < files; ++i) {
    const std::string p = "ab/f" + std::to_string(i) + ".bin";
    // File i uses seeds i * 10 to i * 10 + 5 (version up to 3 plus run up to 2), so no two files
    // share noise.
    std::string bytes = Noise(fileSize, static_cast<unsigned>(i) * 10);
    // Each version changes 1 % of the one before.
    std::vector<std::string> versions{bytes};
    // Run positions depend only on size and count, so each version rewrites the same three ranges;
    // the oldest and newest still differ in about 1 %.
    for (int v = 1; v < 4; ++v)
      versions.push_back(Changed(versions.back(), 0.01, 3, static_cast<unsigned>(i * 10 + v)));
    // versions[0] to versions[2] become folders v1 to v3; versions[3] is the current content under
    // server.
    for (int v = 0; v < 3; ++v) Write(folder + "/v" + std::to_string(v + 1) + "/" + p, versions[v]);
    Write(folder + "/server/" + p, versions[3]);
    VardelEngine::UnpackAssetsData record{
        "f", VardelEngine::FileHelper::GetMD5HashHex(versions[3]), p, "", 1, static_cast<std::int32_t>(fileSize)};
    records.push_back(record);
    for (int v = 0; v < 3; ++v) {
      const std::string list = folder + "/v" + std::to_string(v + 1) + "/unpackServer.json";
      // Append mode builds each list one record per file: "[" before the first, "," before the
      // others, "]" after the last. This needs a folder with no earlier list in it.
      std::ofstream(list, std::ios::app) << (i == 0 ? "[" : ",") << R"({"p":")" << p << R"(","m":")"
                                         << VardelEngine::FileHelper::GetMD5HashHex(versions[v]) << "\"}"
                                         << (i + 1 == files ? "]" : "");
    }
  }
  std::map<std::string, std::vector<content_pipeline::PatchRef>> patches;
  std::string error;
  // Starts after the content is generated, hashed and written, so none of that counts towards the
  // 60 s.
  const auto start = Clock::now();
  const bool ok = content_pipeline::AddPatches(records, folder + "/server/", previous, 3, &patches, &error);
  const double seconds = Seconds(start);
  std::size_t count = 0;
  for (const auto& [p, refs] : patches) count += refs.size();
  // The temporary string behind c_str() lives until the whole printf statement ends, so the
  // pointer is valid while it prints.
  std::printf(
      "pipeline patch step, %zu MB in %zu files, 3 previous versions: %.1f s, %zu patches [<= 60 s on 2 cores]%s\n",
      total / kMB, files, seconds, count, ok ? "" : (" (FAILED: " + error + ")").c_str());
}

}  // namespace

// Apply and PipelineStep share one folder but use different names in it. Missed targets show only
// in the printed figures; the exit code stays 0.
int main() {
  test_support::TempFolder temp("patch-bench");
  PatchSize();
  Apply(temp.path());
  PipelineStep(temp.path());
  return 0;
}
