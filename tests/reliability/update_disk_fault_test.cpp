// A full or failing disk under one whole content update: a device holding
// version 1 updates to version 2 (a file replaced by a longer one, one by
// new bytes of the same length, one new file), and the k-th write, fsync,
// rename or folder fsync of the update fails with ENOSPC and then EIO, for
// every k. Whatever fails, nothing crashes, the failure is shown by a line
// naming the error, every state and cache file holds its old bytes or its
// complete new ones, and the next start finds no temporary file, readable
// version and manifest files and no record whose file holds other bytes;
// from there an update without faults brings the device to version 2.
//
// A write of a cache file that fails for want of room, or in a folder that
// cannot be written, asks the player in the storage dialog; nothing is then
// recorded that is not on disk, and once the disk is well the dialog's retry
// finishes the update.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/channel_agent.h"
#include "content_pipeline/content_pipeline.h"
#include "dev_server/dev_server.h"
#include "platform/files/atomic_file.h"
#include "platform/files/atomic_file_fault.h"
#include "reliability/support/data_folder_check.h"
#include "reliability/support/flow_session.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "ui/main_comm_tip_data.h"
#include "update/assets_manager.h"
#include "update/game_http_manager.h"

namespace {

namespace fs = std::filesystem;
using platform::AtomicFileStep;

constexpr const char* kOld = "1.0.0.2026122401";
constexpr const char* kNew = "1.0.0.2026122402";

const std::map<std::string, std::string> kOldContent = {
    {"ab/one.bin", std::string(5000, '1')}, {"ab/two.bin", "two, old bytes"}, {"data/kept.txt", "kept"}};
const std::map<std::string, std::string> kNewContent = {{"ab/one.bin", std::string(70000, 'I')},
                                                        {"ab/two.bin", "two, new bytes"},
                                                        {"data/kept.txt", "kept"},
                                                        {"data/three.txt", "a third file"}};

std::string Reply(const char* version) {
  return std::string(R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)") +
         R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":")" + version + R"("}}})";
}

// Every file below `folder`, by path below it, with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).generic_string()] = test_support::ReadFile(entry.path().string());
    }
  }
  return files;
}

class UpdateDiskFaultTest : public ::testing::Test {
 protected:
  // The two versions through the pipeline, and a device that updated to the
  // first: its data folder is every case's starting point.
  static void SetUpTestSuite() {
    test_support::ScopedLogCapture quiet;
    root_ = new test_support::TempFolder("update-disk-fault");
    Build(kOldContent, kOld, "/v1");
    Build(kNewContent, kNew, "/v2");
    dev_server::DevServer server({.contentRoot = Root() + "/v1/server", .initReply = Reply(kOld)});
    reliability_test::FlowSession session(Options(Root() + "/installed"));
    ASSERT_TRUE(session.RunLocalPhase());
    Zad::ChannelAgent::mPcInitUrl = server.InitUrl();
    session.StartUpdate();
    ASSERT_TRUE(session.RunUntil([&session] { return session.finishes() == 1; }));
    ASSERT_EQ(test_support::ReadFile(Root() + "/installed/version.txt"), kOld);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void TearDown() override { platform::SetAtomicFileFault(nullptr); }

  static std::string Root() { return root_->path(); }
  static void Build(const std::map<std::string, std::string>& files, const char* version, const std::string& into) {
    for (const auto& [p, bytes] : files) {
      fs::create_directories(fs::path(Root() + into + "/content/" + p).parent_path());
      test_support::WriteFile(Root() + into + "/content/" + p, bytes);
    }
    content_pipeline::Options options;
    options.contentFolder = Root() + into + "/content";
    options.version = version;
    options.packageVersion = "1.0.0.2026122400";
    options.serverOut = Root() + into + "/server";
    options.packageOut = Root() + into + "/package";
    options.packagePrefixes = {"none/"};
    std::string error;
    ASSERT_TRUE(content_pipeline::Build(options, nullptr, &error)) << error;
  }
  static reliability_test::FlowSessionOptions Options(const std::string& data) {
    return {.data = data, .package = Root() + "/v1/package", .resources = VARDEL_RESOURCES_DIR};
  }

  // One update to version 2 on a copy of the installed device; the hook
  // sees every step of it. Returns whether the boot's finish came.
  static bool UpdateOnce(const std::string& data, const dev_server::DevServer& server, platform::AtomicFileFault hook) {
    fs::copy(Root() + "/installed", data, fs::copy_options::recursive);
    reliability_test::FlowSession session(Options(data));
    if (!session.RunLocalPhase()) return false;
    Zad::ChannelAgent::mPcInitUrl = server.InitUrl();
    platform::SetAtomicFileFault(std::move(hook));
    session.StartUpdate();
    const bool finished = session.RunUntil([&session] {
      return session.finishes() > 0 || !session.Dialogs().empty();
    }) && session.finishes() == 1;
    platform::SetAtomicFileFault(nullptr);
    return finished;
  }

  static inline test_support::TempFolder* root_ = nullptr;
};

TEST_F(UpdateDiskFaultTest, EveryFailingStepOfOneUpdateIsShownAndLeavesAConsistentDevice) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  dev_server::DevServer server({.contentRoot = Root() + "/v2/server", .initReply = Reply(kNew)});
  const std::map<std::string, std::string> before = Snapshot(Root() + "/installed");
  std::map<std::string, std::string> after;
  std::vector<AtomicFileStep> steps;
  {
    test_support::TempFolder dry("update-disk-fault");
    ASSERT_TRUE(UpdateOnce(dry.path() + "/data", server, [&steps](AtomicFileStep step) {
      steps.push_back(step);
      return 0;
    }));
    after = Snapshot(dry.path() + "/data");
  }
  // Three cache files (a write and a rename each, then a sync of each file
  // and folder), the update list, the cache manifest, the version (four steps each).
  ASSERT_GE(steps.size(), 3u * 2u + 3u + 3u * 4u);
  for (const auto& [p, bytes] : kNewContent) ASSERT_EQ(after.at("cache/" + p), bytes) << p;

  // The background writer gathers syncs for a few milliseconds, so a busy
  // machine may sync a folder once where the dry run synced it twice: the
  // later steps come earlier, and the last k may find no step to fail.
  const auto batchSyncs = static_cast<std::size_t>(std::count(steps.begin(), steps.end(), AtomicFileStep::BatchSync));
  for (const int error : {ENOSPC, EIO}) {
    std::size_t unfired = 0;
    for (std::size_t k = 1; k <= steps.size(); ++k) {
      SCOPED_TRACE(std::string(std::strerror(error)) + " at step " + std::to_string(k) + " (" +
                   platform::AtomicFileStepName(steps[k - 1]) + ")");
      test_support::TempFolder root("update-disk-fault");
      const std::string data = root.path() + "/data";
      test_support::ScopedLogCapture capture;
      std::atomic<std::size_t> seen = 0;  // the background writer's steps too
      UpdateOnce(data, server, [&seen, k, error](AtomicFileStep) { return ++seen == k ? error : 0; });
      if (seen >= k) {
        EXPECT_TRUE(capture.Contains(std::strerror(error))) << "the failure was not shown";
      } else {
        ++unfired;
      }

      // Each file holds what it held or what the update writes, whole.
      for (const auto& [path, bytes] : Snapshot(data)) {
        if (path.ends_with(".journal")) continue;
        const auto old = before.find(path);
        const auto next = after.find(path);
        EXPECT_TRUE((old != before.end() && old->second == bytes) || (next != after.end() && next->second == bytes))
            << path << " holds bytes of neither version";
      }

      // The next start: what it reads is whole and true to the disk.
      reliability_test::FlowSession next(Options(data));
      ASSERT_TRUE(next.RunLocalPhase());
      EXPECT_EQ(reliability_test::AtomicTempFiles(data), std::vector<std::string>{});
      EXPECT_EQ(reliability_test::UnreadableStateFiles(data), std::vector<std::string>{});
      EXPECT_EQ(reliability_test::WrongCachedFiles(next.assets().LocalUnpackAssetsDataDic, data + "/cache"),
                std::vector<std::string>{});
      Zad::ChannelAgent::mPcInitUrl = server.InitUrl();
      next.StartUpdate();
      ASSERT_TRUE(next.RunUntil([&next] { return next.finishes() > 0 || !next.Dialogs().empty(); }));
      ASSERT_EQ(next.finishes(), 1) << "no way back to version 2: "
                                    << reliability_test::FlowSession::Message(next.Dialogs().back());
      EXPECT_EQ(test_support::ReadFile(data + "/version.txt"), kNew);
      for (const auto& [p, bytes] : kNewContent) EXPECT_EQ(test_support::ReadFile(data + "/cache/" + p), bytes) << p;
    }
    EXPECT_LE(unfired, batchSyncs) << "steps other than the gathered syncs went missing";
  }
}

// The cache files' writes are the background writer's, off the main thread;
// the state files of the finish are written on it.
class CacheWriteFault {
 public:
  // Fails the k-th cache write (0: none) with `error`; `always` fails every one.
  CacheWriteFault(int k, int error, bool always = false) : k_(k), error_(error), always_(always) {}
  void Heal() { healed_ = true; }
  int seen() const { return seen_; }
  platform::AtomicFileFault Hook() {
    return [this](AtomicFileStep step) {
      if (step != AtomicFileStep::Write || std::this_thread::get_id() == main_) return 0;
      const int index = ++seen_;
      if (healed_) return 0;
      return always_ || index == k_ ? error_ : 0;
    };
  }

 private:
  const std::thread::id main_ = std::this_thread::get_id();
  const int k_;
  const int error_;
  const bool always_;
  std::atomic<int> seen_{0};
  std::atomic<bool> healed_{false};
};

class StorageDialogTest : public UpdateDiskFaultTest {
 protected:
  // An update on a copy of the installed device under `fault`, to its first
  // dialog: one storage dialog, the message it shows, each file whole in
  // its old or new bytes and nothing recorded that is not on disk. Then the
  // disk heals (`heal`), and the dialog's retry finishes the update.
  void AskThenRetry(const std::string& data, CacheWriteFault& fault, const std::function<std::string()>& message,
                    const std::function<void()>& heal) {
    const dev_server::DevServer server({.contentRoot = Root() + "/v2/server", .initReply = Reply(kNew)});
    const std::map<std::string, std::string> before = Snapshot(Root() + "/installed");
    fs::copy(Root() + "/installed", data, fs::copy_options::recursive);
    reliability_test::FlowSession session(Options(data));
    ASSERT_TRUE(session.RunLocalPhase());
    Zad::ChannelAgent::mPcInitUrl = server.InitUrl();
    platform::SetAtomicFileFault(fault.Hook());
    if (prepare_) prepare_(data);
    session.StartUpdate();
    std::string expected;
    ASSERT_TRUE(session.RunUntil([&] {
      if (session.Dialogs().empty()) return session.finishes() > 0;
      if (expected.empty()) expected = message();
      return true;
    }));
    ASSERT_EQ(session.finishes(), 0);
    ASSERT_EQ(session.Dialogs().size(), 1u);
    auto* dialog = session.Dialogs().back();
    EXPECT_EQ(reliability_test::FlowSession::Title(dialog), "提示");
    EXPECT_EQ(reliability_test::FlowSession::Message(dialog), expected);
    EXPECT_EQ(session.http().chain().state(), VardelEngine::ContentUpdateChain::State::AskingStorage);
    // What was written is whole, and what is recorded is what the disk holds.
    for (const auto& [path, bytes] : Snapshot(data)) {
      if (path.ends_with(".journal") || platform::IsAtomicTempName(fs::path(path).filename().string())) continue;
      const auto old = before.find(path);
      const bool isNew =
          path.starts_with("cache/") && kNewContent.count(path.substr(6)) && kNewContent.at(path.substr(6)) == bytes;
      EXPECT_TRUE((old != before.end() && old->second == bytes) || isNew) << path << " holds bytes of neither version";
    }
    EXPECT_EQ(reliability_test::WrongCachedFiles(session.assets().LocalUnpackAssetsDataDic, data + "/cache"),
              std::vector<std::string>{});

    heal();
    const platform::Ref<VardelEngine::MainCommTipData> asked(dialog);
    asked->LClick();
    ASSERT_TRUE(session.RunUntil([&] { return session.finishes() > 0 || (!asked && !session.Dialogs().empty()); }));
    ASSERT_EQ(session.finishes(), 1) << reliability_test::FlowSession::Message(session.Dialogs().back());
    platform::SetAtomicFileFault(nullptr);
    EXPECT_EQ(test_support::ReadFile(data + "/version.txt"), kNew);
    const std::string cache = data + "/cache/";
    for (const auto& [p, bytes] : kNewContent) {
      EXPECT_EQ(test_support::ReadFile(cache + p), bytes) << p;
      EXPECT_TRUE(session.assets().LocalUnpackAssetsDataDic.Find(p)) << p;
    }
    EXPECT_EQ(reliability_test::WrongCachedFiles(session.assets().LocalUnpackAssetsDataDic, data + "/cache"),
              std::vector<std::string>{});
  }

  // Runs on the data folder once the local phase has read it.
  std::function<void(const std::string& data)> prepare_;
};

TEST_F(StorageDialogTest, AFullDiskAtAnyCacheWriteAsksForRoomAndItsRetryFinishes) {
  int writes = 0;
  {
    test_support::TempFolder dry("update-disk-fault");
    CacheWriteFault none(0, 0);
    const dev_server::DevServer server({.contentRoot = Root() + "/v2/server", .initReply = Reply(kNew)});
    ASSERT_TRUE(UpdateOnce(dry.path() + "/data", server, none.Hook()));
    writes = none.seen();
  }
  ASSERT_GE(writes, 3);  // the three files that changed
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE("cache write " + std::to_string(k));
    test_support::TempFolder root("update-disk-fault");
    CacheWriteFault full(k, ENOSPC);
    test_support::ScopedLogCapture capture;
    AskThenRetry(
        root.path() + "/data", full,
        [] {
          // The room the files not yet recorded still need.
          const double left = static_cast<double>(VardelEngine::GameHttpManager::_instance()->chain().bytesLeft());
          return fmt::format("存储空间不足，需要{:.2f}MB可用空间，请清理后重试", left / 1048576);
        },
        [&full] { full.Heal(); });
    EXPECT_TRUE(capture.Contains(std::strerror(ENOSPC)));
    EXPECT_FALSE(capture.Contains("直接重新下载!")) << "a full disk counted as a failed download";
  }
}

TEST_F(StorageDialogTest, AFolderThatCannotBeWrittenNamesItselfAndItsRetryFinishes) {
  test_support::TempFolder root("update-disk-fault");
  const std::string data = root.path() + "/data";
  // Root writes through any mode: there the hook refuses as the folder would.
  CacheWriteFault refused(0, EACCES, ::geteuid() == 0);
  std::vector<std::string> locked;
  prepare_ = [&locked](const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder + "/cache")) {
      if (entry.is_directory()) locked.push_back(entry.path().string());
    }
    locked.push_back(folder + "/cache");
    for (const std::string& path : locked) fs::permissions(path, fs::perms(0555));
  };
  test_support::ScopedLogCapture capture;
  AskThenRetry(
      data, refused, [&data] { return "无法写入文件夹" + data + "/cache/，请检查存储后重试"; },
      [&] {
        for (const std::string& path : locked) fs::permissions(path, fs::perms(0755));
        refused.Heal();
      });
  EXPECT_TRUE(capture.Contains(std::strerror(EACCES)));
  EXPECT_FALSE(capture.Contains("直接重新下载!"));
}

}  // namespace
