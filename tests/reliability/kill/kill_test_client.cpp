// The kill test's helper (scripts/kill-test), around the player it starts,
// kills at random points and starts again:
//
//   kill_test_client prepare ROOT FILES   the sample game's content plus FILES files through
//                                         the pipeline, signed: ROOT/server, ROOT/package,
//                                         ROOT/signing.pub, ROOT/reply.json
//   kill_test_client prepare-move ROOT    after prepare: two days' versions of that content,
//                                         one file changed, whose cache folders differ:
//                                         ROOT/move1 and ROOT/move2, each a server tree and
//                                         its init reply (reply.json)
//   kill_test_client check ROOT [--finished] [--move]
//                                         the next start's view of ROOT/data: no temporary
//                                         file, readable version and manifests, no record
//                                         whose file holds other bytes; with --finished,
//                                         every start-up file as the server has it; with
//                                         --move, the second day's update: a record's file
//                                         is in the new cache folder or, not yet moved, in
//                                         the previous one, which is gone once finished
//
// Exit codes: 0 done, 1 a check failed, 2 usage, 4 the local phase did not end.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content_pipeline/content_pipeline.h"
#include "content_pipeline/module_signing.h"
#include "platform/files/atomic_file.h"
#include "platform/system/console_log.h"
#include "reliability/support/data_folder_check.h"
#include "reliability/support/flow_session.h"
#include "support/file_bytes.h"
#include "update/assets_manager.h"
#include "update/manifest_format.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVersion = "1.0.0.2026122402";
// Characters 12-13 pick the cache folder: cache15/, then the next day's cache16/.
constexpr const char* kMoveVersions[] = {"1.0.0.20261215", "1.0.0.20261216"};

std::string InitReply(const std::string& version) {
  return std::string(R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)") +
         R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":")" + version + R"("}}})";
}

reliability_test::FlowSessionOptions Options(const std::string& root) {
  return {.data = root + "/data", .package = root + "/package", .resources = VARDEL_RESOURCES_DIR};
}

int Prepare(const std::string& root, int files) {
  const std::string content = root + "/content";
  fs::copy(VARDEL_SAMPLE_GAME_CONTENT, content, fs::copy_options::recursive);
  for (int i = 0; i < files; ++i) {
    const std::string p = (i % 3 ? "ab/" : "data/") + std::to_string(i / 50) + "/f" + std::to_string(i) + ".bin";
    // 1 to 40 KB, each file its own bytes.
    std::string bytes(1024 + (static_cast<std::size_t>(i) * 7919) % (39 * 1024), '\0');
    for (std::size_t j = 0; j < bytes.size(); ++j)
      bytes[j] = static_cast<char>((j * 31 + static_cast<std::size_t>(i)) >> 3);
    fs::create_directories(fs::path(content + "/" + p).parent_path());
    test_support::WriteFile(content + "/" + p, bytes);
  }
  content_pipeline::Options options;
  options.contentFolder = content;
  options.version = kVersion;
  options.packageVersion = "1.0.0.2026122401";
  options.serverOut = root + "/server";
  options.packageOut = root + "/package";
  options.packagePrefixes = {"none/"};
  options.signingKey = root + "/signing.pem";
  std::string publicKey, error;
  if (!content_pipeline::WriteSigningKey(options.signingKey, &publicKey, &error) ||
      !content_pipeline::Build(options, nullptr, &error)) {
    std::fprintf(stderr, "prepare: %s\n", error.c_str());
    return 1;
  }
  test_support::WriteFile(root + "/signing.pub", publicKey);
  test_support::WriteFile(root + "/reply.json", InitReply(kVersion));
  return 0;
}

int PrepareMove(const std::string& root) {
  const std::string content = root + "/content";
  for (int day = 0; day < 2; ++day) {
    const std::string out = root + "/move" + std::to_string(day + 1);
    if (day == 1) test_support::WriteFile(content + "/data/0/f0.bin", "the next day's bytes of f0");
    content_pipeline::Options options;
    options.contentFolder = content;
    options.version = kMoveVersions[day];
    options.packageVersion = "1.0.0.2026122401";
    options.serverOut = out + "/server";
    options.packageOut = out + "/package";
    options.packagePrefixes = {"none/"};
    options.signingKey = root + "/signing.pem";
    std::string error;
    if (!content_pipeline::Build(options, nullptr, &error)) {
      std::fprintf(stderr, "prepare-move: %s\n", error.c_str());
      return 1;
    }
    test_support::WriteFile(out + "/reply.json", InitReply(kMoveVersions[day]));
  }
  return 0;
}

// Records whose file is wrong in `folder`, or missing there and wrong or
// missing in `previous` as well (when given).
std::vector<std::string> WrongRecords(const VardelEngine::ManifestMap& cached, const std::string& folder,
                                      const std::string& previous) {
  std::vector<std::string> wrong = reliability_test::WrongCachedFiles(cached, folder);
  if (previous.empty()) return wrong;
  std::erase_if(wrong, [&](const std::string& p) {
    if (fs::exists(fs::symlink_status(folder + "/" + p))) return false;
    VardelEngine::ManifestMap one;
    one.Set(*VardelEngine::ManifestMap::ToRecord(*cached.Find(p)));
    return reliability_test::WrongCachedFiles(one, previous).empty();
  });
  return wrong;
}

bool Report(const char* what, const std::vector<std::string>& found) {
  for (const std::string& path : found) std::fprintf(stderr, "check: %s: %s\n", what, path.c_str());
  return found.empty();
}

int Check(const std::string& root, bool finished, bool move) {
  const std::string data = root + "/data";
  const std::string server = move ? root + "/move2/server" : root + "/server";
  const std::string folder = data + (move ? "/cache16" : "/cache");
  bool ok = Report("unreadable before the start", reliability_test::UnreadableStateFiles(data));
  reliability_test::FlowSession session(Options(root));
  if (!session.RunLocalPhase()) return 4;
  ok &= Report("temporary file left", reliability_test::AtomicTempFiles(data));
  ok &= Report("unreadable", reliability_test::UnreadableStateFiles(data));
  ok &= Report("recorded with other bytes", WrongRecords(session.assets().LocalUnpackAssetsDataDic, folder,
                                                         move && !finished ? data + "/cache15" : ""));
  if (finished) {
    const auto list = VardelEngine::ParseAssetsUpdateFileJson(test_support::ReadFile(server + "/unpackServer.json"));
    std::vector<std::string> differ;
    if (list) {
      list->ForEach([&](const VardelEngine::ManifestEntry& record) {
        const std::string p(record.p);
        if (record.f == 1 && test_support::ReadFile(folder + "/" + p) != test_support::ReadFile(server + "/" + p)) {
          differ.push_back(p);
        }
      });
    }
    ok &= list.has_value() && Report("not the server's bytes after the hand-over", differ);
    if (test_support::ReadFile(data + "/version.txt") != (move ? kMoveVersions[1] : kVersion))
      ok = Report("version after the hand-over", {"version.txt"});
    if (move && fs::exists(data + "/cache15")) ok = Report("previous cache folder left", {"cache15"});
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  platform::Debug::SetQuiet(true);
  platform::IgnoreFileSizeSignal();
  if (args.size() == 3 && args[0] == "prepare") return Prepare(args[1], std::stoi(args[2]));
  if (args.size() == 2 && args[0] == "prepare-move") return PrepareMove(args[1]);
  if (args.size() >= 2 && args[0] == "check") {
    bool finished = false, move = false, known = true;
    for (std::size_t i = 2; i < args.size(); ++i) {
      finished |= args[i] == "--finished";
      move |= args[i] == "--move";
      known &= args[i] == "--finished" || args[i] == "--move";
    }
    if (known) return Check(args[1], finished, move);
  }
  std::fprintf(stderr,
               "usage: kill_test_client prepare ROOT FILES | prepare-move ROOT | check ROOT [--finished] [--move]\n");
  return 2;
}
