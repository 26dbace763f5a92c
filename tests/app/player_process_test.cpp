// The player binary against an init address that refuses (a dialog at once)
// or one that never answers (a run still going): answer rules, the window
// front end without a display, late and mid-run screenshots, and interrupts,
// in each front end. Every run is bounded by `timeout`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A loopback port that takes connections and never answers them.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd_, 16), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/query.php"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

struct Outcome {
  int code = -1;
  std::string out;  // standard output and error
};

class PlayerProcessTest : public ::testing::Test {
 protected:
  // Runs the player with `args` and no standard input; `during` runs while
  // it does (given its pid). `env` entries "NAME=value" are set, "-NAME"
  // removed.
  Outcome Player(std::vector<std::string> args, const std::vector<std::string>& env = {},
                 const std::function<void(pid_t)>& during = {}) {
    const std::string output = temp_.path() + "/out-" + std::to_string(++runs_);
    std::vector<std::string> argv = {"timeout",
                                     "-s",
                                     "KILL",
                                     "60",
                                     VARDEL_PLAYER,
                                     "--data",
                                     temp_.path() + "/data",
                                     "--streaming",
                                     temp_.path() + "/package"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      for (const std::string& e : env) {
        if (e[0] == '-') {
          ::unsetenv(e.c_str() + 1);
        } else {
          ::putenv(const_cast<char*>(e.c_str()));
        }
      }
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      std::vector<char*> raw;
      raw.reserve(argv.size() + 1);
      for (std::string& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execvp(raw[0], raw.data());
      ::_exit(127);
    }
    if (during) during(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(output)};
  }
  // Waits (at most 20 s) until the run's output shows `fragment`.
  bool OutputShows(const std::string& fragment) {
    const std::string output = temp_.path() + "/out-" + std::to_string(runs_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadFile(output).find(fragment) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  // `timeout` runs the player as its child: the signal goes to the player.
  static void Interrupt(pid_t timeoutPid, int signal) {
    const std::string children =
        "/proc/" + std::to_string(timeoutPid) + "/task/" + std::to_string(timeoutPid) + "/children";
    const pid_t player = std::atoi(ReadFile(children).c_str());
    ASSERT_GT(player, 0);
    ::kill(player, signal);
  }
  static std::vector<std::string> FrontEnds() {
    std::vector<std::string> out = {"none", "terminal"};
#if VARDEL_PLAYER_WINDOW
    out.push_back("window");
#endif
    return out;
  }
  // The window front end needs a display or the offscreen driver on purpose.
  // That driver's GL libraries keep a few bytes that LeakSanitizer, after
  // they are unloaded, blames on an unknown module: not this program's.
  static constexpr const char* kOffscreen = "SDL_VIDEODRIVER=offscreen";
  static constexpr const char* kDriverLeaks = "ASAN_OPTIONS=detect_leaks=0";
  static std::vector<std::string> EnvFor(const std::string& frontEnd) {
    if (frontEnd == "window") return {kOffscreen, kDriverLeaks};
    return {};
  }

  test_support::TempFolder temp_{"player-process"};
  int runs_ = 0;
  const std::string refused_ = "http://127.0.0.1:1/query.php";
};

TEST_F(PlayerProcessTest, AnswerRulesApplyToEveryFrontEndWithoutStandardInput) {
  for (const std::string& frontEnd : FrontEnds()) {
    const Outcome quit = Player({"--frontend", frontEnd, "--init-url", refused_, "--answer", "quit"}, EnvFor(frontEnd));
    EXPECT_EQ(quit.code, 3) << frontEnd << "\n" << quit.out;
    EXPECT_NE(quit.out.find("answer rules: quit at the dialog"), std::string::npos) << frontEnd;

    const Outcome retried =
        Player({"--frontend", frontEnd, "--init-url", refused_, "--answer", "2*0,1*2,quit"}, EnvFor(frontEnd));
    EXPECT_EQ(retried.code, 3) << frontEnd;
    EXPECT_NE(retried.out.find("answer rules: pressed button 1"), std::string::npos) << frontEnd;
  }
  // Without rules and without input the terminal and no picture fall back to "1*3,quit".
  for (const std::string frontEnd : {"none", "terminal"}) {
    const Outcome unattended = Player({"--frontend", frontEnd, "--init-url", refused_});
    EXPECT_EQ(unattended.code, 3) << frontEnd;
    std::size_t presses = 0;
    for (auto at = unattended.out.find("pressed button 1"); at != std::string::npos;
         at = unattended.out.find("pressed button 1", at + 1))
      ++presses;
    EXPECT_EQ(presses, 3u) << frontEnd;
  }
}

// Without input nothing else could answer a dialog left up: the run ends
// instead of waiting. A window keeps it up until the screenshot (late
// enough that a loaded machine has shown the dialog by then).
TEST_F(PlayerProcessTest, ALeaveRuleKeepsTheDialogOnlyWhereSomethingElseCanAnswerIt) {
  for (const std::string frontEnd : {"none", "terminal"}) {
    const Outcome run = Player({"--frontend", frontEnd, "--init-url", refused_, "--answer", "leave"});
    EXPECT_EQ(run.code, 3) << frontEnd << "\n" << run.out;
    EXPECT_NE(run.out.find("answer rules: leave, but nothing else can answer the dialog: 网络错误"), std::string::npos)
        << frontEnd << "\n"
        << run.out;
  }
#if VARDEL_PLAYER_WINDOW
  const std::string shot = temp_.path() + "/left.png";
  const Outcome window = Player({"--frontend", "window", "--init-url", refused_, "--answer", "leave", "--screenshot",
                                 shot, "--screenshot-at", "3", "--after-screenshot", "quit"},
                                EnvFor("window"));
  EXPECT_EQ(window.code, 0) << window.out;
  EXPECT_NE(window.out.find("answer rules: left the dialog up: 网络错误"), std::string::npos) << window.out;
  EXPECT_FALSE(ReadFile(shot).empty());
#endif
}

TEST_F(PlayerProcessTest, AFirstRunWithoutAPackageSaysWhereItLookedAndWhatToPass) {
  const Outcome run = Player({"--frontend", "none", "--init-url", refused_, "--answer", "quit"});
  EXPECT_NE(run.out.find("no package in " + temp_.path() + "/package"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("pass --streaming DIR"), std::string::npos);
  // The dialog it ends at still has its texts.
  EXPECT_NE(run.out.find("quit at the dialog: 网络错误"), std::string::npos) << run.out;
}

TEST_F(PlayerProcessTest, InterruptsEndEveryFrontEndWithTheSameCodeAndLine) {
  SilentServer silent;
  for (const std::string& frontEnd : FrontEnds()) {
    for (int signal : {SIGINT, SIGTERM}) {
      const Outcome run =
          Player({"--frontend", frontEnd, "--init-url", silent.Url()}, EnvFor(frontEnd), [&](pid_t pid) {
            ASSERT_TRUE(OutputShows("ShowLoadingpanel")) << frontEnd;
            Interrupt(pid, signal);
          });
      EXPECT_EQ(run.code, 130) << frontEnd << "\n" << run.out;
      const std::string line = std::string("vardel-player: ") + (signal == SIGINT ? "interrupted" : "terminated") +
                               ": no content download had started";
      EXPECT_NE(run.out.find(line), std::string::npos) << frontEnd << "\n" << run.out;
    }
  }
}

#if VARDEL_PLAYER_WINDOW
TEST_F(PlayerProcessTest, TheWindowFrontEndWithoutADisplayIsAClearError) {
  const Outcome run = Player({"--frontend", "window", "--init-url", refused_, "--answer", "quit"},
                             {"-DISPLAY", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER"});
  EXPECT_EQ(run.code, 2) << run.out;
  EXPECT_NE(run.out.find("no display for the window front end"), std::string::npos) << run.out;

  const Outcome offscreen = Player({"--frontend", "window", "--init-url", refused_, "--answer", "quit"},
                                   {"-DISPLAY", "-WAYLAND_DISPLAY", kOffscreen, kDriverLeaks});
  EXPECT_EQ(offscreen.code, 3) << offscreen.out;
  EXPECT_NE(offscreen.out.find("offscreen driver, as SDL_VIDEODRIVER asks"), std::string::npos) << offscreen.out;
}

TEST_F(PlayerProcessTest, AScreenshotPastTheEndWarnsAndOneMidRunLeavesTheRunGoing) {
  const std::string shot = temp_.path() + "/shot.png";
  const std::vector<std::string> env = EnvFor("window");
  const Outcome late = Player({"--frontend", "window", "--init-url", refused_, "--answer", "quit", "--screenshot", shot,
                               "--screenshot-at", "500"},
                              env);
  EXPECT_NE(late.code, 0);
  EXPECT_NE(late.out.find("before --screenshot-at 500; no screenshot was written"), std::string::npos) << late.out;

  SilentServer silent;
  const Outcome going =
      Player({"--frontend", "window", "--init-url", silent.Url(), "--screenshot", shot, "--screenshot-at", "0.2"}, env,
             [&](pid_t pid) {
               ASSERT_TRUE(OutputShows("window: screenshot " + shot));
               std::this_thread::sleep_for(std::chrono::milliseconds(300));
               Interrupt(pid, SIGINT);  // still running after the shot
             });
  EXPECT_EQ(going.code, 130) << going.out;
  EXPECT_FALSE(ReadFile(shot).empty());

  const Outcome asked = Player({"--frontend", "window", "--init-url", silent.Url(), "--screenshot", shot,
                                "--screenshot-at", "0.2", "--after-screenshot", "quit"},
                               env);
  EXPECT_EQ(asked.code, 0) << asked.out;
}
#endif

}  // namespace
