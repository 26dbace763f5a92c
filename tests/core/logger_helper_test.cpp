/*
 * Checks the text, severity and filtering of log lines, and the copying of engine log lines into
 * outLog.txt. Tests log through static functions, read the lines back from a capture and compare
 * them with a prefix built from the same player's clock. The demo flag, level mask and debug index
 * are static state shared by the tests, so the fixture sets them before each test. The file copy
 * runs from InitOutLog until StopOutLog, which teardown also calls so that a copy can't run on
 * into the next test.
 */
#include "core/logger_helper.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/game_time_watch_log.h"
#include "platform/objects/player.h"
#include "platform/objects/time.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using platform::LogType;
using VardelEngine::LoggerHelper;

class LoggerHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoggerHelper::SetDemoBuild(true);
    // 63 is 1 + 2 + 4 + 8 + 16 + 32, the bits of all six levels, so nothing is masked.
    LoggerHelper::CurrentLogLevels = 63;
    // Debug lines count this up before printing it, so starting from 0 the first line reads Index
    // = 1.
    LoggerHelper::index = 0;
  }
  void TearDown() override {
    LoggerHelper::StopOutLog();
    LoggerHelper::SetDemoBuild(false);
    LoggerHelper::CurrentLogLevels = 63;
  }
  // Builds the expected time text with zero-padded fields: month 3 gives 03, millisecond 7 gives
  // 007. Tests also call it after logging and still expect a match to the millisecond, which needs
  // a clock that doesn't run on its own.
  static std::string Stamp() {
    const platform::LocalDateTime t = platform::Time::LocalNow();
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02},{:03}", t.year, t.month, t.day, t.hour, t.minute, t.second,
                       t.millisecond);
  }

  platform::ManualClock clock_;
  platform::Player player_{&clock_};
  test_support::ScopedLogCapture capture_;
};

struct Caller {
  static void WarnWithLocation() { LoggerHelper::Warning("slow", nullptr, true); }
};
// Two template arguments put a comma and a blank into the type name, and operator< adds an angle
// bracket to the function name. A location lookup that cut the signature at the first blank or
// bracket would fail on these.
template <class A, class B>
struct PairCaller {
  static void WarnWithLocation() { LoggerHelper::Warning("pair", nullptr, true); }
  bool operator<(const PairCaller&) const {
    LoggerHelper::Warning("less", nullptr, true);
    return false;
  }
};

// The line is the prefix, the player's local time and the body, nothing else.
TEST_F(LoggerHelperTest, DebugLineHasTheExactFormatAndARunningIndex) {
  LoggerHelper::Debug("load done");
  LoggerHelper::Debug(17);
  const auto lines = capture_.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, "[LoggerHelper]" + Stamp() + " [DEBUG]: load done Index = 1");
  EXPECT_EQ(lines[0].type, LogType::Log);
  EXPECT_EQ(lines[1].message, "[LoggerHelper]" + Stamp() + " [DEBUG]: 17 Index = 2");
  EXPECT_EQ(LoggerHelper::index, 2u);
}

TEST_F(LoggerHelperTest, TimeStampComesFromThePlayersClock) {
  // Moving the clock first makes a logger that used the machine's time, or a stamp kept from
  // start-up, show a different time.
  clock_.Advance(1.5);
  const std::string stamp = Stamp();
  // 17 digits (8 for the date, 6 for the time, 3 for milliseconds) plus 6 separators make 23.
  ASSERT_EQ(stamp.size(), 23u);
  LoggerHelper::Info("tick");
  EXPECT_EQ(capture_.Lines().at(0).message, "[LoggerHelper]" + stamp + " [INFO]: tick");
}

// Warnings and errors are written in every build; the rest only in demonstration builds.
TEST_F(LoggerHelperTest, DemoFlagAndMaskGateEachLevel) {
  struct Case {
    const char* name;
    void (*log)();
    const char* body;
    LogType severity;
  };
  // Each body is what follows the time stamp. Only debug carries an index, error and critical end
  // with a line break, and critical and except are written with plain Log severity. The two arrays
  // below are read with the same index, so a new row needs an entry in both.
  const Case cases[] = {
      {"debug", [] { LoggerHelper::Debug("m"); }, " [DEBUG]: m Index = 1", LogType::Log},
      {"info", [] { LoggerHelper::Info("m"); }, " [INFO]: m", LogType::Log},
      {"warning", [] { LoggerHelper::Warning("m"); }, " [WARNING]: m", LogType::Warning},
      {"error", [] { LoggerHelper::Error("m"); }, " [ERROR]: m\n", LogType::Error},
      {"critical", [] { LoggerHelper::Critical("m"); }, " [CRITICAL]: m\n", LogType::Log},
      {"except", [] { LoggerHelper::Except(std::runtime_error("m")); }, " [EXCEPT]: m", LogType::Log},
  };
  const bool alwaysWritten[] = {false, false, true, true, false, false};
  // In the order of the rows above: critical is 32 and except is 16, so the last two values don't
  // rise.
  const std::int32_t bits[] = {1, 2, 4, 8, 32, 16};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (bool demo : {true, false}) {
      for (bool masked : {false, true}) {
        test_support::ScopedLogCapture capture;
        // A debug line written in an earlier round has moved the counter, while the expected body
        // says Index = 1 in every round.
        LoggerHelper::index = 0;
        LoggerHelper::SetDemoBuild(demo);
        // Clears just the tested level's bit: for warning, 63 & ~4 = 59.
        LoggerHelper::CurrentLogLevels = masked ? 63 & ~bits[i] : 63;
        cases[i].log();
        // The mask wins over everything. Info with the demo flag off gives no line, warning with
        // it off gives one, and warning with its bit cleared gives none in either build.
        const bool expected = (demo || alwaysWritten[i]) && !masked;
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), expected ? 1u : 0u) << cases[i].name << " demo=" << demo << " masked=" << masked;
        if (!expected) continue;
        EXPECT_EQ(lines[0].message, "[LoggerHelper]" + Stamp() + cases[i].body) << cases[i].name;
        EXPECT_EQ(lines[0].type, cases[i].severity) << cases[i].name;
      }
    }
  }
}

TEST_F(LoggerHelperTest, DroppedDebugLinesConsumeNoIndex) {
  LoggerHelper::CurrentLogLevels = 63 & ~LoggerHelper::DEBUG;
  // Had this masked call moved the counter, the next line would read Index = 2.
  LoggerHelper::Debug("dropped");
  LoggerHelper::CurrentLogLevels = 63;
  LoggerHelper::Debug("kept");
  EXPECT_TRUE(capture_.Contains("kept Index = 1"));
}

TEST_F(LoggerHelperTest, LocationNamesTheCallingFunction) {
  Caller::WarnWithLocation();
  LoggerHelper::Warning("plain");
  PairCaller<int, float>::WarnWithLocation();
  (void)(PairCaller<int, float>() < PairCaller<int, float>());
  const auto lines = capture_.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].message.find(" [WARNING]: "), std::string::npos);
  EXPECT_NE(lines[0].message.find("Caller.WarnWithLocation(): slow"), std::string::npos) << lines[0].message;
  EXPECT_NE(lines[1].message.find(" [WARNING]: plain"), std::string::npos);
  // The whole type, also when its template arguments hold a blank.
  EXPECT_NE(lines[2].message.find("PairCaller<"), std::string::npos) << lines[2].message;
  EXPECT_NE(lines[2].message.find(">.WarnWithLocation(): pair"), std::string::npos) << lines[2].message;
  EXPECT_NE(lines[3].message.find(">.operator<(): less"), std::string::npos) << lines[3].message;
  // A frame number far beyond the depth of the stack gives empty text.
  EXPECT_EQ(LoggerHelper::GetStackInfo(1 << 20), "");
}

TEST_F(LoggerHelperTest, ErrorWithStackCarriesTheCallStack) {
  LoggerHelper::Error("broken", nullptr, true);
  const std::string line = capture_.Lines().at(0).message;
  const std::string head = "[LoggerHelper]" + Stamp() + " [ERROR]: broken\n";
  ASSERT_EQ(line.substr(0, head.size()), head);
  // Only the presence of more text is checked, because the frames differ between builds and
  // platforms.
  EXPECT_GT(line.size(), head.size());
}

TEST_F(LoggerHelperTest, ExceptPrintsOuterMessageAndInnermostStack) {
  // Builds a chain of three: load failed holds read failed, which holds disk gone. The outermost
  // supplies the message, the innermost the stack, and the middle one leaves no text.
  try {
    try {
      try {
        throw VardelEngine::TracedError("disk gone");
      } catch (...) {
        std::throw_with_nested(std::runtime_error("read failed"));
      }
    } catch (...) {
      std::throw_with_nested(std::runtime_error("load failed"));
    }
  } catch (const std::exception& ex) {
    LoggerHelper::Except(ex, "while loading");
    // With a null message the line starts directly with the exception's own text, without an empty
    // first line.
    LoggerHelper::Except(ex, nullptr);
  }
  const auto lines = capture_.Lines();
  ASSERT_EQ(lines.size(), 2u);
  const std::string withMessage = "[LoggerHelper]" + Stamp() + " [EXCEPT]: while loading\nload failed";
  const std::string without = "[LoggerHelper]" + Stamp() + " [EXCEPT]: load failed";
  EXPECT_EQ(lines[0].message.substr(0, withMessage.size()), withMessage);
  EXPECT_EQ(lines[1].message.substr(0, without.size()), without);
  // The innermost exception's stack follows, one frame per line.
  EXPECT_GT(lines[1].message.size(), without.size());
  EXPECT_EQ(lines[1].message.back(), '\n');
  EXPECT_EQ(lines[1].message.find("read failed"), std::string::npos);
}

TEST_F(LoggerHelperTest, EngineLinesAreCopiedToTheOutLogWithLevelNames) {
  test_support::TempFolder folder;
  {
    // Leftover text from an earlier run must be replaced, since the whole file is compared below.
    // The inner scope closes this stream before InitOutLog opens the same path.
    std::ofstream stale(folder.path() + "/outLog.txt");
    stale << "old run";
  }
  LoggerHelper::InitOutLog(true, folder.path());
  EXPECT_EQ(LoggerHelper::outpath(), folder.path() + "/outLog.txt");
  platform::Debug::Write(LogType::Assert, "assert hit", "at A");
  platform::Debug::LogError("bad");
  // The level mask filters copied engine lines too, so the next warning must be absent from the
  // file.
  LoggerHelper::CurrentLogLevels = 63 & ~LoggerHelper::WARNING;
  platform::Debug::LogWarning("masked");
  LoggerHelper::StopOutLog();
  platform::Debug::Log("after stop");

  // Binary mode keeps line ends and leading bytes exactly as written.
  std::ifstream in(folder.path() + "/outLog.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each entry is the level name, the message, a line break, the stack and another line break.
  // LogError brings no stack here, so bad is followed by two breaks. An assert is filed under
  // SYS_DEBUG.
  EXPECT_EQ(text, "\xEF\xBB\xBF [SYS_DEBUG]: assert hit\nat A\n [SYS_ERROR]: bad\n\n");
}

TEST_F(LoggerHelperTest, OutLogNeedsDemoBuildAndTheSetting) {
  test_support::TempFolder folder;
  // The demo flag is still on here but the setting is off; the second call reverses both. Neither
  // condition alone may create the file.
  LoggerHelper::InitOutLog(false, folder.path());
  LoggerHelper::SetDemoBuild(false);
  LoggerHelper::InitOutLog(true, folder.path());
  platform::Debug::Log("line");
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/outLog.txt"));
}

TEST_F(LoggerHelperTest, UnwritableOutLogIsReportedOnceAndLoggingGoesOn) {
  test_support::TempFolder folder;
  // The parent folder doesn't exist, so the file can't be opened.
  LoggerHelper::InitOutLog(true, folder.path() + "/missing/folder");
  LoggerHelper::Warning("one");
  LoggerHelper::Warning("two");
  LoggerHelper::Warning("three");
  // One report for three warnings: a failed copy must not add a line per message.
  EXPECT_EQ(capture_.Count("cannot write the log copy"), 1u);
  EXPECT_EQ(capture_.Count(" [WARNING]: "), 3u);
}

TEST_F(LoggerHelperTest, FrameworkLoggerWritesTheTextUnchanged) {
  VardelEngine::VokUtil::LoggerHelper2::Error("raw text");
  VardelEngine::GameTimeWatchLog::GameUpdateLoadWatchStart();
  VardelEngine::GameTimeWatchLog::GameUpdateLoadWatchPrint("milestone");
  VardelEngine::GameTimeWatchLog::GameUpdateLoadWatchStop();
  const auto lines = capture_.Lines();
  // The three watch calls add no line, so only the raw text is captured, without prefix, time or
  // level.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "raw text");
  EXPECT_EQ(lines[0].type, LogType::Error);
}

}  // namespace
