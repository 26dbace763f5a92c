// AtomicWriteFile from many threads into one folder: temporary names are
// shared by the folder, not derived from the target, so they must not clash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/atomic_file.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

TEST(AtomicFileThreadsTest, ConcurrentWritesToOneFolderAllLand) {
  test_support::TempFolder folder("atomic-threads");
  constexpr int kThreads = 8;
  constexpr int kWrites = 50;
  std::vector<std::thread> threads;
  // One slot per thread, written by that thread alone and read after the joins, so no lock is
  // needed.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i) {
        // Five names per thread, each written ten times. No two threads share a target, which
        // leaves the temporary names as what they could clash on.
        const std::string name = folder.path() + "/f" + std::to_string(t) + "_" + std::to_string(i % 5);
        if (!AtomicWriteFile(name, std::to_string(t * 1000 + i))) ++failures[static_cast<std::size_t>(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[static_cast<std::size_t>(t)], 0) << t;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    EXPECT_FALSE(IsAtomicTempName(entry.path().filename().string())) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, static_cast<std::size_t>(kThreads * 5));
  // Thread 3 writes f3_4 last at i = 49 (49 % 5 = 4), so its text is 3 * 1000 + 49 = 3049.
  std::ifstream last(folder.path() + "/f3_4");
  std::string text;
  last >> text;
  EXPECT_EQ(text, "3049");
}

}  // namespace
}  // namespace platform
