// The crash reporter writes its record when a child process dies on purpose.
#include "platform/system/crash_reporter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/objects/application.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A child that exits with code 0 does not count, so surviving the crash fails the test.
bool DiedAbnormally(int status) { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0); }

// Runs out of stack long before `depth` could wrap.
int Recurse(int depth) {
  // volatile keeps the compiler from dropping the 4 KB per call; an 8 MB stack is full after about
  // 2000 calls.
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return frame[0];
  // The addition after the call prevents a tail call, which could become a loop that needs no
  // further stack.
  return Recurse(depth + 1) + frame[0];
}

// Shares one int with signal numbers in SetUpAndCrash, so it must differ from SIGSEGV (11) and
// SIGABRT (6). A 0 matches none of the three and ends in ThrowUncaught.
constexpr int kStackOverflow = 1;

// How many of the record's stack addresses lie in a code mapping of this
// program, by the record's own list of mappings.
int FramesInThisProgram(const std::string& record) {
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::uintptr_t> frames;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> code;
  std::istringstream in(record);
  std::string line;
  bool maps = false;
  while (std::getline(in, line)) {
    if (line == "maps:") maps = true;
    if (!maps && line.starts_with("  0x")) frames.push_back(std::stoull(line.substr(2), nullptr, 16));
    if (maps && line.size() > exe.size() && line.ends_with(" " + exe)) {
      const auto dash = line.find('-');
      code.emplace_back(std::stoull(line.substr(0, dash), nullptr, 16),
                        std::stoull(line.substr(dash + 1), nullptr, 16));
    }
  }
  int count = 0;
  for (const std::uintptr_t frame : frames) {
    for (const auto& [begin, end] : code) count += frame >= begin && frame < end;
  }
  return count;
}

// An exception nobody catches: the end of a thread's function.
void ThrowUncaught() {
  std::thread([] { throw std::runtime_error("table 7 has no row 3"); }).join();
}

class CrashReporterDeathTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The fast style forks without running the binary again, so the child writes to the same
    // temporary folder that the parent reads afterwards.
    GTEST_FLAG_SET(death_test_style, "fast");
    saved = Application::config();
    ApplicationConfig config = saved;
    config.persistentDataPath = data.path();
    Application::Configure(config);
  }
  void TearDown() override { Application::Configure(saved); }

  // Sets the reporter up as the SDK manager does, then crashes the way given.
  static void SetUpAndCrash(int how) {
    CrashReporter::SetDebugMode(false);
    CrashReporter::SetDefaults("as1", std::nullopt, "", 0);
    CrashReporter::Init("4be0c6f2a1");
    CrashReporter::EnableUncaughtExceptionHandler();
    CrashReporter::SetUserId("10001");
    if (how == SIGSEGV) std::raise(SIGSEGV);
    if (how == SIGABRT) std::abort();
    if (how == kStackOverflow) Recurse(1);
    ThrowUncaught();
  }

  // Returns the text of the last entry read. A count other than 1 fails the test but does not end
  // it, and a folder that was never created makes the iterator throw.
  std::string OnlyRecord() const {
    const fs::path folder = fs::path(data.path()) / "crash";
    std::string text;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      ++count;
      EXPECT_TRUE(entry.path().filename().string().starts_with("crash_")) << entry.path();
      std::ifstream in(entry.path());
      std::stringstream buffer;
      buffer << in.rdbuf();
      text = buffer.str();
    }
    EXPECT_EQ(count, 1);
    return text;
  }

  test_support::TempFolder data;
  ApplicationConfig saved;
};

TEST_F(CrashReporterDeathTest, AFatalSignalLeavesARecordWithTheValuesSet) {
  struct Case {
    int how;
    const char* signal;
    const char* reason;
  };
  const Case cases[] = {
      {SIGSEGV, "signal=SIGSEGV (11)", nullptr},
      {kStackOverflow, "signal=SIGSEGV (11)", nullptr},
      {SIGABRT, "signal=SIGABRT (6)", nullptr},
      {0, "signal=SIGABRT (6)", "reason=uncaught exception: table 7 has no row 3"},
  };
  for (const auto& c : cases) {
    fs::remove_all(fs::path(data.path()) / "crash");
    EXPECT_EXIT(SetUpAndCrash(c.how), DiedAbnormally, "");
    const std::string record = OnlyRecord();
    EXPECT_NE(record.find(c.signal), std::string::npos) << record;
    for (const char* line : {"app_id=4be0c6f2a1\n", "channel=as1\n", "version=\n", "user=10001\n", "delay=0\n",
                             "debug=false\n", "stack:\n"}) {
      EXPECT_NE(record.find(line), std::string::npos) << line << " in\n" << record;
    }
    if (c.reason) {
      EXPECT_NE(record.find(c.reason), std::string::npos) << record;
    }
    // The stack has frames beyond the handler itself.
    EXPECT_GT(std::count(record.begin(), record.end(), '\n'), 10) << record;
    // The handler, the code that crashed and the test are all this program's.
    EXPECT_GE(FramesInThisProgram(record), 3) << record;
  }
}

// The values a record holds are the last ones set, however often they
// changed; a user id too long for the record is cut, and the rest of the
// record still follows.
TEST_F(CrashReporterDeathTest, TheRecordHoldsTheLastValuesSet) {
  const struct {
    const char* name;
    std::string user;
    std::string expected;
  } cases[] = {
      {"many changes", "10001", "user=10001\n"},
      {"an id longer than the record's values", std::string(5000, 'u'), "user=" + std::string(1000, 'u')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(fs::path(data.path()) / "crash");
    EXPECT_EXIT(
        {
          CrashReporter::SetDefaults("as1", std::nullopt, "", 0);
          CrashReporter::Init("4be0c6f2a1");
          for (int i = 0; i < 20000; ++i) CrashReporter::SetUserId("user" + std::to_string(i));
          CrashReporter::SetUserId(c.user);
          std::raise(SIGSEGV);
        },
        DiedAbnormally, "");
    const std::string record = OnlyRecord();
    EXPECT_NE(record.find(c.expected), std::string::npos) << record.substr(0, 300);
    EXPECT_EQ(record.find("user=user"), std::string::npos) << "an older value in the record";
    EXPECT_NE(record.find("stack:\n"), std::string::npos);
  }
}

// Another app may put a link where the record folder belongs: records
// still land in a real folder of ours, never in the folder it names.
TEST_F(CrashReporterDeathTest, ARecordFolderThatIsALinkIsReplacedByARealOne) {
  test_support::TempFolder outside("outside");
  for (const bool toFolder : {true, false}) {
    SCOPED_TRACE(toFolder ? "link to a folder" : "link to a file");
    const fs::path crash = fs::path(data.path()) / "crash";
    fs::remove_all(crash);
    fs::remove_all(outside.path() + "/target");
    if (toFolder) {
      fs::create_directories(outside.path() + "/target");
      fs::create_directory_symlink(outside.path() + "/target", crash);
    } else {
      std::ofstream(outside.path() + "/target") << "outside";
      fs::create_symlink(outside.path() + "/target", crash);
    }
    EXPECT_EXIT(SetUpAndCrash(SIGSEGV), DiedAbnormally, "");
    EXPECT_FALSE(fs::is_symlink(crash));
    EXPECT_NE(OnlyRecord().find("signal=SIGSEGV (11)"), std::string::npos);
    if (toFolder) {
      EXPECT_TRUE(fs::is_empty(outside.path() + "/target"));
    } else {
      std::ifstream in(outside.path() + "/target");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
    }
  }
}

TEST(CrashReporterTest, AnIdThatIsNotTenHexDigitsIsRefused) {
  for (const char* id : {"", "4be0c6f2a", "4be0c6f2a1f", "4be0c6f2ag"}) {
    EXPECT_THROW(CrashReporter::Init(id), std::invalid_argument) << id;
  }
  // The refused call is still listed, with its argument.
  EXPECT_EQ(CrashReporter::Calls().back(), "Init(4be0c6f2ag)");
}

}  // namespace
}  // namespace platform
