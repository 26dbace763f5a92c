/*
 * Checks how log lines written on a worker thread reach the console: they wait in a holder object
 * and are printed when the player ticks. Each test creates the holder first and lets its worker
 * finish before ticking, so the result doesn't depend on thread timing. The level mask, the demo
 * flag and the line index are static state shared between tests, so the fixture sets them before
 * each one.
 */
#include "core/thread_logger.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core/logger_helper.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace {

using VardelEngine::LoggerHelper;
using VardelEngine::ThreadLogger;

class ThreadLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoggerHelper::SetDemoBuild(true);
    LoggerHelper::CurrentLogLevels = 63;
    // Debug lines carry a running number, so it restarts at 0 for the first one to read "Index =
    // 1".
    LoggerHelper::index = 0;
  }
  void TearDown() override {
    LoggerHelper::SetDemoBuild(false);
    LoggerHelper::CurrentLogLevels = 63;
  }
  template <class F>
  static void OnWorker(F work) {
    std::thread worker(work);
    worker.join();
  }
  static std::string Body(const std::string& line) {
    // Cuts off 37 characters, 14 for the tag and 23 for the time stamp; the pattern serves only
    // for its length. A shorter line would make substr throw.
    return line.substr(std::string("[LoggerHelper]yyyy-MM-dd HH:mm:ss,fff").size());
  }

  platform::ManualClock clock_;
  // Held by pointer so that a test can end this player and start another on the same clock.
  std::unique_ptr<platform::Player> player_ = std::make_unique<platform::Player>(&clock_);
};

TEST_F(ThreadLoggerTest, InstanceIsOnePersistentHolder) {
  ThreadLogger* logger = ThreadLogger::Instance();
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(ThreadLogger::Instance(), logger);
  EXPECT_EQ(logger->gameObject()->name(), "ThreadLogger");
  EXPECT_TRUE(logger->gameObject()->dontDestroyOnLoad());
}

// Worker lines wait for the next frame and come out debug, then warning, then
// error, each kind in arrival order.
TEST_F(ThreadLoggerTest, WorkerLinesArePrintedAtTheNextFrameByKind) {
  ThreadLogger::Instance();
  test_support::ScopedLogCapture capture;
  OnWorker([] {
    LoggerHelper::Error("e1");
    LoggerHelper::Warning("w1");
    LoggerHelper::Debug("d1");
    LoggerHelper::Debug("d2");
    LoggerHelper::Error("e2");
  });
  EXPECT_TRUE(capture.Lines().empty());
  player_->Tick();
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(Body(lines[0].message), " [DEBUG]: ThreadDebug:d1 Index = 1");
  EXPECT_EQ(Body(lines[1].message), " [DEBUG]: ThreadDebug:d2 Index = 2");
  EXPECT_EQ(Body(lines[2].message), " [WARNING]: VardelEngine::ThreadLogger.CheckLogger(): ThreadWarn:w1");
  EXPECT_EQ(lines[2].type, platform::LogType::Warning);
  EXPECT_EQ(Body(lines[3].message), " [ERROR]: ThreadError:e1\n");
  EXPECT_EQ(Body(lines[4].message), " [ERROR]: ThreadError:e2\n");
  player_->Tick();
  EXPECT_EQ(capture.Lines().size(), 5u);
}

TEST_F(ThreadLoggerTest, FlagAndMaskApplyWhenTheLinesArePrinted) {
  ThreadLogger::Instance();
  test_support::ScopedLogCapture capture;
  LoggerHelper::SetDemoBuild(false);
  OnWorker([] {
    LoggerHelper::Debug("never handed over");
    LoggerHelper::Error("queued before the mask changed");
    LoggerHelper::Warning("still printed");
  });
  // The error was queued while its level was still on. Clearing its bit before the Tick() must
  // suppress it all the same, since the mask is applied at printing.
  LoggerHelper::CurrentLogLevels = 63 & ~LoggerHelper::ERROR;
  player_->Tick();
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].message.find("ThreadWarn:still printed"), std::string::npos);
}

TEST_F(ThreadLoggerTest, LinesAfterTheHolderIsDestroyedAreDropped) {
  ThreadLogger* logger = ThreadLogger::Instance();
  test_support::ScopedLogCapture capture;
  platform::Destroy(logger->gameObject());
  player_->Tick();
  EXPECT_TRUE(ThreadLogger::isDisposed());
  OnWorker([] { LoggerHelper::Error("lost"); });
  // Flushes by hand, so that a line still queued after the holder's end would show up here.
  ThreadLogger::CheckLogger();
  EXPECT_FALSE(capture.Contains("lost"));
  // A new holder (a new player's) takes lines again.
  player_.reset();
  player_ = std::make_unique<platform::Player>(&clock_);
  ThreadLogger::Instance();
  EXPECT_FALSE(ThreadLogger::isDisposed());
  OnWorker([] { LoggerHelper::Error("kept"); });
  player_->Tick();
  EXPECT_TRUE(capture.Contains("ThreadError:kept"));
}

}  // namespace
