// A full or failing disk under every writer of state files: for each
// sequence of writes, each step of it (write, fsync, rename, folder fsync)
// fails in turn with ENOSPC and with EIO. Whatever step fails, nothing
// crashes, the failure is reported, every file holds either its old bytes or
// its complete new ones (the failed one its old, unless only its folder's
// fsync failed), and no temporary file is left once the client starts again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "loader/loaded_value.h"
#include "loader/loader.h"
#include "loader/net_load_data.h"
#include "platform/files/atomic_file.h"
#include "platform/files/atomic_file_fault.h"
#include "platform/files/player_prefs.h"
#include "reliability/support/loader_session.h"
#include "support/content_server.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "util/file_helper.h"

namespace {

namespace fs = std::filesystem;
using platform::AtomicFileStep;

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> TempFilesBelow(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (platform::IsAtomicTempName(entry.path().filename().string())) found.push_back(entry.path().string());
  }
  return found;
}

// One file a sequence writes: its bytes before (none: it did not exist) and
// after the sequence.
struct Target {
  std::string path;
  std::optional<std::string> before;
  std::string after;
};

struct Sequence {
  const char* name;
  // The files, in the order the sequence writes them, below `root`.
  std::function<std::vector<Target>(const std::string& root)> targets;
  // Performs the writes (and a next start, where the writer has one);
  // returns how many of them reported a failure by their result, for
  // writers that return one.
  std::function<std::optional<int>(const std::string& root)> run;
  // The line a failed write is reported with.
  const char* errorLine;
};

// The step hook: counts steps, records them, fails the k-th (0: none).
struct FaultPlan {
  int failAt = 0;
  int error = 0;
  int seen = 0;
  std::vector<AtomicFileStep> steps;

  void Install() {
    platform::SetAtomicFileFault([this](AtomicFileStep step) {
      steps.push_back(step);
      return ++seen == failAt ? error : 0;
    });
  }
};

class DiskFaultTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetAtomicFileFault(nullptr); }

  // Runs `sequence` once per step and errno, each time on fresh files.
  void FailEveryStep(const Sequence& sequence) {
    FaultPlan dry;
    std::vector<Target> targets;
    {
      test_support::TempFolder root("disk-fault");
      targets = sequence.targets(root.path());
      Prepare(targets);
      dry.Install();
      EXPECT_EQ(sequence.run(root.path()).value_or(0), 0);
      platform::SetAtomicFileFault(nullptr);
      for (const Target& target : targets) ASSERT_EQ(ReadFile(target.path), target.after) << target.path;
    }
    ASSERT_FALSE(dry.steps.empty());
    for (const int error : {ENOSPC, EIO}) {
      for (int k = 1; k <= static_cast<int>(dry.steps.size()); ++k) {
        const AtomicFileStep step = dry.steps[static_cast<std::size_t>(k - 1)];
        SCOPED_TRACE(std::string(sequence.name) + ": " + std::strerror(error) + " at step " + std::to_string(k) + " (" +
                     platform::AtomicFileStepName(step) + ")");
        // Each write ends with its folder's fsync, so the steps before k
        // tell whose write fails.
        std::size_t failed = 0;
        for (int i = 0; i < k - 1; ++i) failed += dry.steps[static_cast<std::size_t>(i)] == AtomicFileStep::SyncFolder;

        test_support::TempFolder root("disk-fault");
        targets = sequence.targets(root.path());
        Prepare(targets);
        test_support::ScopedLogCapture capture;
        FaultPlan plan;
        plan.failAt = k;
        plan.error = error;
        plan.Install();
        const std::optional<int> failures = sequence.run(root.path());
        platform::SetAtomicFileFault(nullptr);

        EXPECT_EQ(failures.value_or(1), 1);
        // The failed write skips its own remaining steps; the others run.
        std::size_t endOfWrite = static_cast<std::size_t>(k - 1);
        while (dry.steps[endOfWrite] != AtomicFileStep::SyncFolder) ++endOfWrite;
        EXPECT_EQ(plan.seen, static_cast<int>(dry.steps.size() - (endOfWrite - static_cast<std::size_t>(k - 1))))
            << "the sequence did not go on after the failure";
        EXPECT_EQ(capture.Count(sequence.errorLine), 1u);
        EXPECT_TRUE(capture.Contains(std::strerror(error)));
        for (std::size_t i = 0; i < targets.size(); ++i) {
          const bool keepsOld = i == failed && step != AtomicFileStep::SyncFolder;
          const auto expected = keepsOld ? targets[i].before : targets[i].after;
          EXPECT_EQ(ReadFile(targets[i].path), expected) << targets[i].path;
        }
        platform::RemoveStaleAtomicTemps(root.path());
        EXPECT_EQ(TempFilesBelow(root.path()), std::vector<std::string>{});
      }
    }
  }

  static void Prepare(const std::vector<Target>& targets) {
    for (const Target& target : targets) {
      if (target.before) WriteFile(target.path, *target.before);
    }
  }
};

// Content files saved by the loader as the update service fetches them:
// versioned URLs, so files already cached are fetched and replaced.
TEST_F(DiskFaultTest, DownloadCacheSavingSeveralFiles) {
  test_support::ContentServer server;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ab/one.assetbundle", std::string(70000, '1')}, {"ab/two.assetbundle", "two, new"}, {"data/three.txt", "3"}};
  for (const auto& [name, body] : files) server.Put("/and/" + name, body);
  const Sequence sequence{
      "download cache",
      [&](const std::string& root) {
        return std::vector<Target>{{root + "/cache/" + files[0].first, "one, old", files[0].second},
                                   {root + "/cache/" + files[1].first, "two, old", files[1].second},
                                   {root + "/cache/" + files[2].first, std::nullopt, files[2].second}};
      },
      [&](const std::string& root) {
        std::size_t answered = 0;
        {
          reliability_test::LoaderSession session(root + "/cache");
          VardelEngine::Loader::Instance().SetServerPath(server.Url("/and/"), "");
          for (const auto& [name, body] : files) {
            const std::string expected = body;
            InterSource::NetLoadData::_instance().LoadNetworkData(
                server.Url("/and/" + name) + "?v2",
                VardelEngine::LoadCallback::Lambda([&answered, expected](const std::any& value, const std::any&) {
                  // A failed cache write does not fail the load.
                  const auto bytes = VardelEngine::LoadedValue::Bytes(value);
                  EXPECT_TRUE(bytes && std::string(bytes->begin(), bytes->end()) == expected);
                  ++answered;
                }),
                {}, true, false);
          }
          EXPECT_TRUE(session.RunUntil([&] { return answered == files.size(); }));
        }
        // The next start sweeps the cache folder.
        reliability_test::LoaderSession next(root + "/cache");
        return std::optional<int>();
      },
      "!!! SaveFile failed: "};
  FailEveryStep(sequence);
}

// A payload that turns out to be no bundle is taken out of the cache again,
// also when its save failed only at the folder's sync; a save that failed
// before the rename leaves the old file.
TEST_F(DiskFaultTest, APayloadThatGivesNoResultIsNotLeftInTheCache) {
  test_support::ContentServer server;
  server.Put("/and/ab/bad.assetbundle", "not a bundle at all");
  const struct {
    std::optional<AtomicFileStep> failing;
    std::optional<std::string> left;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {AtomicFileStep::Write, "old"},
      {AtomicFileStep::Rename, "old"},
      {AtomicFileStep::SyncFolder, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing ? platform::AtomicFileStepName(*c.failing) : "no fault");
    test_support::TempFolder root("disk-fault");
    const std::string file = root.path() + "/cache/ab/bad.assetbundle";
    WriteFile(file, "old");
    test_support::ScopedLogCapture capture;
    reliability_test::LoaderSession session(root.path() + "/cache");
    auto& loader = VardelEngine::Loader::Instance();
    loader.SetServerPath(server.Url("/and/"), "");
    const auto failing = c.failing;
    platform::SetAtomicFileFault([failing](AtomicFileStep step) { return failing == step ? EIO : 0; });
    auto info = std::make_shared<VardelEngine::LoadInfo>(server.Url("/and/ab/bad.assetbundle") + "?v2",
                                                         VardelEngine::WWWEnum::ASSETBUNDLE, 7);
    info->IsSaveFile = true;
    bool called = false;
    std::any value;
    info->Callback = VardelEngine::LoadCallback::Lambda([&](const std::any& v, const std::any&) {
      called = true;
      value = v;
    });
    loader.Load(info);
    ASSERT_TRUE(session.RunUntil([&] { return called; }));
    platform::SetAtomicFileFault(nullptr);
    EXPECT_FALSE(VardelEngine::LoadedValue::Bundle(value));
    EXPECT_EQ(ReadFile(file), c.left);
    EXPECT_EQ(TempFilesBelow(root.path()), std::vector<std::string>{});
  }
}

// The version file and a manifest, as the update service stores them.
TEST_F(DiskFaultTest, FileHelperWrites) {
  const Sequence sequence{
      "FileHelper",
      [](const std::string& root) {
        return std::vector<Target>{{root + "/version.txt", "1.0.3", "1.0.4"},
                                   {root + "/cache/unpackCache.json", R"({"a":1})", R"({"a":2,"b":3})"},
                                   {root + "/cache/new/list.json", std::nullopt, "[]"}};
      },
      [](const std::string& root) {
        VardelEngine::FileHelper::WriteBytes(root + "/version.txt", std::string_view("1.0.4"));
        VardelEngine::FileHelper::WriteBytes(root + "/cache/unpackCache.json", std::string_view(R"({"a":2,"b":3})"));
        VardelEngine::FileHelper::WriteBytes(root + "/cache/new/list.json", std::string_view("[]"));
        return std::optional<int>();
      },
      "WriteBytes--->>"};
  FailEveryStep(sequence);
}

TEST_F(DiskFaultTest, KeyValueStoreSave) {
  std::string saved;
  {
    test_support::TempFolder scratch("disk-fault");
    platform::KeyValueStore store(scratch.path() + "/prefs.json");
    store.SetInt("level", 7);
    store.SetString("name", "new");
    ASSERT_TRUE(store.Save());
    saved = *ReadFile(store.path());
  }
  const Sequence sequence{"key-value store",
                          [&](const std::string& root) {
                            return std::vector<Target>{{root + "/prefs.json", R"({"level":3})", saved}};
                          },
                          [](const std::string& root) {
                            platform::KeyValueStore store(root + "/prefs.json");
                            store.Load();
                            store.SetInt("level", 7);
                            store.SetString("name", "new");
                            return std::optional<int>(store.Save() ? 0 : 1);
                          },
                          "Key-value store not saved: "};
  FailEveryStep(sequence);
}

}  // namespace
