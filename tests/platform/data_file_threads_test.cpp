// Threads that make the same missing folders of the data folder at once
// (the cache writer's thread and the main thread, on a fresh device): each
// walk meets the others' folders half-made and still lands its file, and no
// real folder is taken for a stranger.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/files/data_file.h"
#include "platform/objects/application.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

TEST(DataFileThreadsTest, WalksThatMakeTheSameFoldersAtOnceAllLand) {
  test_support::TempFolder root("data-file-threads");
  const ApplicationConfig saved = Application::config();
  ApplicationConfig config = saved;
  config.persistentDataPath = root.path();
  Application::Configure(config);
  test_support::ScopedLogCapture capture;
  constexpr int kThreads = 8;
  constexpr int kFolders = 20;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int f = 0; f < kFolders; ++f) {
        const std::string path = root.path() + "/cache/" + std::to_string(f) + "/deep/" + std::to_string(t) + ".bin";
        if (!AtomicWriteFile(path, std::to_string(t))) ++failures[static_cast<std::size_t>(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  Application::Configure(saved);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[static_cast<std::size_t>(t)], 0) << t;
    for (int f = 0; f < kFolders; ++f) {
      EXPECT_EQ(
          test_support::ReadFile(root.path() + "/cache/" + std::to_string(f) + "/deep/" + std::to_string(t) + ".bin"),
          std::to_string(t));
    }
  }
  EXPECT_FALSE(capture.Contains("Data folder: "));
}

}  // namespace
}  // namespace platform
