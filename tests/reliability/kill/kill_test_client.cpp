// The kill test's helper (scripts/kill-test), around the player it starts,
// kills at random points and starts again:
//
//   kill_test_client prepare ROOT FILES   the sample game's content plus FILES files through
//                                         the pipeline, signed: ROOT/server, ROOT/package,
//                                         ROOT/signing.pub, ROOT/reply.json
//   kill_test_client check ROOT [--finished]
//                                         the next start's view of ROOT/data: no temporary
//                                         file, readable version and manifests, no record
//                                         whose file holds other bytes; with --finished,
//                                         every start-up file as the server has it
//
// Exit codes: 0 done, 1 a check failed, 2 usage, 4 the local phase did not end.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "content_pipeline/content_pipeline.h"
#include "content_pipeline/module_signing.h"
#include "platform/atomic_file.h"
#include "platform/console_log.h"
#include "reliability/support/data_folder_check.h"
#include "reliability/support/flow_session.h"
#include "support/file_bytes.h"
#include "update/assets_manager.h"
#include "update/manifest_format.h"

namespace {

namespace fs = std::filesystem;

// Build, the init reply and the finished check share this value. It ends one above the package
// version in Prepare (02 against 01), so the server has something newer to offer than the package.
constexpr const char* kVersion = "1.0.0.2026122402";

reliability_test::FlowSessionOptions Options(const std::string& root) {
  return {.data = root + "/data", .package = root + "/package", .resources = VARDEL_RESOURCES_DIR};
}

// ROOT has to exist and hold no earlier content: fs::copy creates only the last folder of its
// target and throws on a file that is already there.
int Prepare(const std::string& root, int files) {
  const std::string content = root + "/content";
  fs::copy(VARDEL_SAMPLE_GAME_CONTENT, content, fs::copy_options::recursive);
  for (int i = 0; i < files; ++i) {
    // Every third file goes below data/, the others below ab/, with at most 50 numbers to a
    // subfolder: file 99 is data/1/f99.bin, file 100 is ab/2/f100.bin. The size follows from i
    // too: file 0 has 1024 bytes, file 1 has 1024 + 7919 = 8943, and file 6 wraps round to 1024 +
    // 47514 - 39936 = 8602.
    const std::string p = (i % 3 ? "ab/" : "data/") + std::to_string(i / 50) + "/f" + std::to_string(i) + ".bin";
    // 1 to 40 KB, each file its own bytes.
    std::string bytes(1024 + (static_cast<std::size_t>(i) * 7919) % (39 * 1024), '\0');
    // The bytes depend on i and j alone, so preparing again gives the same content. File 9 starts
    // with 9 >> 3 = 1, then 40 >> 3 = 5.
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
  // The key comes first because Build is handed its path. If writing it fails, Build does not run,
  // and both steps report through the same string.
  if (!content_pipeline::WriteSigningKey(options.signingKey, &publicKey, &error) ||
      !content_pipeline::Build(options, nullptr, &error)) {
    std::fprintf(stderr, "prepare: %s\n", error.c_str());
    return 1;
  }
  test_support::WriteFile(root + "/signing.pub", publicKey);
  // Both ${...} addresses go into the file as they stand; only the version is filled in here.
  test_support::WriteFile(
      root + "/reply.json",
      std::string(R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)") +
          R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":")" + kVersion + R"("}}})");
  return 0;
}

bool Report(const char* what, const std::vector<std::string>& found) {
  for (const std::string& path : found) std::fprintf(stderr, "check: %s: %s\n", what, path.c_str());
  return found.empty();
}

int Check(const std::string& root, bool finished) {
  const std::string data = root + "/data";
  // Read before the session exists, because the local phase may rewrite these files and hide what
  // the last run left. The &= below evaluates its right side whatever ok holds, so one run prints
  // the findings of all the checks.
  bool ok = Report("unreadable before the start", reliability_test::UnreadableStateFiles(data));
  reliability_test::FlowSession session(Options(root));
  // Returns 4 even if the look above already failed: the checks below judge the folder as a
  // completed local phase leaves it.
  if (!session.RunLocalPhase()) return 4;
  ok &= Report("temporary file left", reliability_test::AtomicTempFiles(data));
  ok &= Report("unreadable", reliability_test::UnreadableStateFiles(data));
  ok &= Report("recorded with other bytes",
               reliability_test::WrongCachedFiles(session.assets().LocalUnpackAssetsDataDic, data + "/cache"));
  if (finished) {
    const auto list =
        VardelEngine::ParseAssetsUpdateFileJson(test_support::ReadFile(root + "/server/unpackServer.json"));
    std::vector<std::string> differ;
    if (list) {
      list->ForEach([&](const VardelEngine::ManifestEntry& record) {
        const std::string p(record.p);
        // Records with another f are not compared.
        if (record.f == 1 &&
            test_support::ReadFile(data + "/cache/" + p) != test_support::ReadFile(root + "/server/" + p)) {
          differ.push_back(p);
        }
      });
    }
    // A server list that does not parse fails here without a printed path; differ is then empty
    // only because nothing was walked.
    ok &= list.has_value() && Report("not the server's bytes after the hand-over", differ);
    // The list handed over is not empty, so Report returns false and a plain assignment is enough.
    if (test_support::ReadFile(data + "/version.txt") != kVersion)
      ok = Report("version after the hand-over", {"version.txt"});
  }
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  platform::Debug::SetQuiet(true);
  platform::IgnoreFileSizeSignal();
  if (args.size() == 3 && args[0] == "prepare") return Prepare(args[1], std::stoi(args[2]));
  // The size tests run first, so args[0] and args[2] are read only when they exist. Three
  // arguments get in only with --finished, so the size alone can set the flag.
  if ((args.size() == 2 || (args.size() == 3 && args[2] == "--finished")) && args[0] == "check") {
    return Check(args[1], args.size() == 3);
  }
  std::fprintf(stderr, "usage: kill_test_client prepare ROOT FILES | check ROOT [--finished]\n");
  return 2;
}
