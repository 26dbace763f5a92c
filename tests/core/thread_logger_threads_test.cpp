#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/logger_helper.h"
#include "core/thread_logger.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace {

using VardelEngine::LoggerHelper;

// 8 workers log 10,000 warnings each while the main thread runs frames: every
// line reaches the console exactly once and each worker's lines keep their order.
TEST(ThreadLoggerThreadsTest, EveryWorkerLineArrivesOnceInOrder) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  constexpr int kThreads = 8;
  constexpr int kItems = 10000;
  platform::ManualClock clock;
  platform::Player player(&clock);
  ASSERT_NE(VardelEngine::ThreadLogger::Instance(), nullptr);
  VardelEngine::ThreadLogger::CheckLogger();  // lines other tests left behind
  test_support::ScopedLogCapture capture;

  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t, &done] {
      for (int i = 0; i < kItems; ++i) LoggerHelper::Warning(fmt::format("item {}:{}", t, i));
      ++done;
    });
  }
  while (done.load() < kThreads) player.Tick();
  for (auto& worker : workers) worker.join();
  player.Tick();

  std::vector<int> next(kThreads, 0);
  std::size_t count = 0;
  for (const auto& line : capture.Lines()) {
    const auto at = line.message.find("ThreadWarn:item ");
    if (at == std::string::npos) continue;
    ++count;
    const std::string item = line.message.substr(at + 16);
    const auto colon = item.find(':');
    const int t = std::stoi(item.substr(0, colon));
    const int i = std::stoi(item.substr(colon + 1));
    ASSERT_EQ(i, next[t]) << "worker " << t;
    ++next[t];
  }
  EXPECT_EQ(count, static_cast<std::size_t>(kThreads * kItems));
}

}  // namespace
