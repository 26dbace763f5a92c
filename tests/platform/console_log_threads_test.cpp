// The console log's file while threads write to it and it rotates: every
// line in the files is whole, and the files never pass their limit by more
// than a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/console_log.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

TEST(ConsoleLogThreadsTest, ThreadsWritingThroughARotationLeaveWholeLines) {
  test_support::TempFolder folder("log-threads");
  const std::string path = folder.path() + "/console.log";
  constexpr std::uint64_t kLimit = 4096;
  platform::Debug::SetLogFileLimit(kLimit);
  ASSERT_TRUE(platform::Debug::SetLogFile(path));
  std::vector<std::thread> writers;
  writers.reserve(4);
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 300; ++i)
        platform::Debug::Log("writer " + std::to_string(t) + " line " + std::string(40, 'x'));
    });
  }
  for (auto& writer : writers) writer.join();
  platform::Debug::SetStderrSink();
  platform::Debug::SetLogFileLimit(platform::Debug::kDefaultLogFileLimit);
  for (const std::string& file : {path, path + ".1"}) {
    const std::string text = test_support::ReadFile(file);
    EXPECT_LT(text.size(), kLimit + 64) << file;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line.starts_with("writer ") && line.ends_with(std::string(40, 'x'))) << line;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".2"));
}

}  // namespace
