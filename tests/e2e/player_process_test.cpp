// The player binary itself: twice through the whole start-up against a
// vardel-dev-server process (the second run downloads nothing), and on a
// real terminal (tmux) against the in-process development server, a dialog
// answered by a key. Every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "e2e/support/boot_flow.h"

namespace e2e_test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t CountOf(const std::string& text, const std::string& fragment) {
  std::size_t count = 0;
  for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
  return count;
}

// Waits up to `seconds` for `done`.
bool WaitFor(const std::function<bool()>& done, double seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// vardel-dev-server as a process of its own, stopped when the object goes.
class DevServerProcess {
 public:
  DevServerProcess(const std::string& folder, const std::string& content) : ready_(folder + "/ready") {
    std::ofstream(folder + "/init.json") << InitReply();
    const std::string pidFile = folder + "/pid";
    // Bounded, so a crashed test leaves no server behind for long.
    Shell("timeout 300 " + std::string(VARDEL_DEV_SERVER) + " --content " + content + " --init " + folder +
          "/init.json --ready " + ready_ + " >" + folder + "/server.log 2>&1 & echo $! >" + pidFile);
    pid_ = std::atoi(ReadFile(pidFile).c_str());
    WaitFor([this] { return !Value("report").empty(); }, 10);
  }
  ~DevServerProcess() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  // An address from the ready file ("init", "report", ...).
  std::string Value(const std::string& key) const {
    const std::string text = ReadFile(ready_);
    const auto at = text.find(key + "=");
    if (at == std::string::npos) return {};
    const auto start = at + key.size() + 1;
    return text.substr(start, text.find('\n', start) - start);
  }

 private:
  std::string ready_;
  int pid_ = 0;
};

TEST_F(BootFlowTest, ThePlayerRunsTheStartUpTwiceAndTheSecondRunDownloadsNothing) {
  const SampleTrees& trees = Trees();
  DevServerProcess devServer(temp_.path(), trees.server);
  ASSERT_FALSE(devServer.Value("init").empty()) << "the development server did not start";
  const std::string log = temp_.path() + "/player.log";
  const std::string command = "timeout 120 " + std::string(VARDEL_PLAYER) + " --data " + data_ + " --streaming " +
                              trees.demoPackage + " --log " + log + " --init-url " + devServer.Value("init") +
                              ",e2e.test --report-url " + devServer.Value("report") + " --signing-public-key " +
                              trees.publicKey + " --answer 1*3,quit </dev/null >/dev/null 2>&1";
  ASSERT_EQ(Shell(command), 0) << ReadFile(log);
  const std::string first = ReadFile(log);
  EXPECT_NE(first.find("SampleGame: done"), std::string::npos);
  EXPECT_GT(CountOf(first, "保存更新的文件:"), 5u);

  std::filesystem::remove(log);  // the player appends to its log
  ASSERT_EQ(Shell(command), 0) << ReadFile(log);
  const std::string second = ReadFile(log);
  EXPECT_NE(second.find("SampleGame: done"), std::string::npos);
  EXPECT_EQ(CountOf(second, "保存更新的文件:"), 0u) << "the second run downloaded content";
}

TEST_F(BootFlowTest, AnInterruptMidUpdateEndsWith130AndSaysHowFarTheUpdateGot) {
  const SampleTrees& trees = Trees();
  server().content().Hold("/ab/sampletext.assetbundle");  // the update stays in progress
  const std::string folder = temp_.path();
  // The shell waits for the player and keeps its exit code; the player gets the signal.
  const std::string player = std::string(VARDEL_PLAYER) + " --data " + data_ + " --streaming " + trees.demoPackage +
                             " --log " + folder + "/player.log --init-url " + server().InitUrl() +
                             ",e2e.test --report-url " + server().ReportUrl() + " --signing-public-key " +
                             trees.publicKey + " --frontend none </dev/null >/dev/null 2>" + folder + "/stderr";
  ASSERT_EQ(Shell("(" + player + " & p=$!; echo $p >" + folder + "/pid; wait $p; echo $? >" + folder +
                  "/code) >/dev/null 2>&1 &"),
            0);
  // Six files come before the held one; a file counts as done once its
  // record reaches the journal, after its bytes are on disk.
  ASSERT_TRUE(WaitFor([&] {
    return ReadFile(folder + "/player.log").find("ab/sampletext.assetbundle?") != std::string::npos;
  })) << ReadFile(folder + "/player.log");
  ASSERT_TRUE(WaitFor([&] { return !ReadFile(data_ + "/unpackCache.json.journal").empty(); }));
  const pid_t pid = std::atoi(ReadFile(folder + "/pid").c_str());
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGINT);
  const bool ended = WaitFor([&] { return !ReadFile(folder + "/code").empty(); });
  server().content().Release("/ab/sampletext.assetbundle");
  if (!ended) ::kill(pid, SIGKILL);
  ASSERT_TRUE(ended);
  EXPECT_EQ(std::atoi(ReadFile(folder + "/code").c_str()), 130);
  const std::string err = ReadFile(folder + "/stderr");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      err, m,
      std::regex(
          R"(vardel-player: interrupted: (\d+) of (\d+) files and (\d+) of (\d+) bytes done, (\d+) files left)")))
      << err;
  const int done = std::stoi(m[1]), total = std::stoi(m[2]), left = std::stoi(m[5]);
  EXPECT_GE(done, 1) << err;
  EXPECT_GE(left, 1);  // the held file at least
  EXPECT_EQ(done + left, total);
  EXPECT_LE(std::stoll(m[3]), std::stoll(m[4]));
}

// The player on a real terminal: tmux runs it, the test reads the screen.
class TmuxPlayerTest : public BootFlowTest {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    socket_ = "vardel-e2e-" + std::to_string(::getpid());
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux("kill-server 2>/dev/null");
  }
  int Tmux(const std::string& args) { return Shell("tmux -L " + socket_ + " " + args); }
  std::string Screen() {
    std::string out;
    FILE* pipe = ::popen(("tmux -L " + socket_ + " capture-pane -p -t player 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
  }
  // Waits (at most 20 s) until the screen shows every fragment.
  bool Shows(std::initializer_list<const char*> fragments) {
    return WaitFor([&] {
      last_ = Screen();
      for (const char* f : fragments) {
        if (last_.find(f) == std::string::npos) return false;
      }
      return true;
    });
  }
  std::string socket_;
  std::string last_;
};

TEST_F(TmuxPlayerTest, ShowsTheLoadingScreenAndADialogAnsweredByAKey) {
  server().SetInitError("服务器维护中");
  server().content().Hold("/ab/basegamell.assetbundle");
  const std::string command = "timeout 60 " + std::string(VARDEL_PLAYER) + " --data " + data_ + " --streaming " +
                              Trees().package + " --init-url " + server().InitUrl() + ",e2e.test --report-url " +
                              server().ReportUrl() + " --signing-public-key " + Trees().publicKey;
  ASSERT_EQ(Tmux("-f /dev/null new-session -d -s player -x 100 -y 30 '" + command + "'"), 0);
  EXPECT_TRUE(Shows({"┌", "提示", "服务器维护中", "[1] 重试"})) << last_;  // the dialog box
  server().SetInitError("");
  Tmux("send-keys -t player 1");
  EXPECT_TRUE(Shows({"█", "正在下载资源"})) << last_;  // the bar and a status line
  EXPECT_EQ(last_.find("服务器维护中"), std::string::npos) << last_;
  server().content().Release("/ab/basegamell.assetbundle");
  // On a terminal the console goes to the data folder.
  EXPECT_TRUE(WaitFor([this] {
    return ReadFile(data_ + "/console.log").find("SampleGame: done") != std::string::npos;
  })) << ReadFile(data_ + "/console.log");
}

}  // namespace
}  // namespace e2e_test
