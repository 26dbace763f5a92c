// Every command's answers to help, version and usage errors, run as the
// programs themselves: the exit code and a line each prints.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "tools/support/run_program.h"

namespace {

using tools_test::HasLineStartingWith;
using tools_test::RunProgram;

// One run of a program and what is expected of it. The table below is built from these, and the
// loop at the end runs them in order.
struct Case {
  std::string program;
  std::vector<std::string> arguments;
  int code;
  std::string line;  // a line of the output starts with this
};

TEST(ToolUsage, HelpVersionAndUsageErrors) {
  // Starts empty, so it can serve as a folder without a server tree, as a directory given where a
  // bundle file is wanted, and as the place for files that do not exist.
  test_support::TempFolder temp("tool-usage");
  const std::string& folder = temp.path();
  const std::string player = VARDEL_PLAYER, server = VARDEL_DEV_SERVER_TOOL, bundle = VARDEL_BUNDLE_TOOL,
                    pipeline = VARDEL_CONTENT_PIPELINE_TOOL, crypt = VARDEL_CONTENT_CRYPT_TOOL;
  // Held by this process (without port sharing), so the server's first port is taken.
  const int held = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero from the initialization, so bind picks a free one.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(held, 1), 0);
  // Reads back which port was picked. length has to hold the structure's size before the call, as
  // getsockname takes it as input and overwrites it.
  ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // The port is stored in network byte order, so it is converted before it becomes text for
  // --port.
  const std::string heldPort = std::to_string(ntohs(address.sin_port));
  // The codes follow one scheme: 0 for help and version, 2 for a command line that cannot be used,
  // 1 when the command line is fine but the work fails. Some cases sit just outside a range, such
  // as an AMOUNT of 0 where 1 to 255 is accepted. /etc/passwd is a file that can be read but is no
  // image, so that case gets as far as decoding.
  std::vector<Case> cases = {
      {player, {"--help"}, 0, "usage: vardel-player [options]"},
      {player, {"-h"}, 0, "  --app-version X.Y.Z"},
      {player, {"--help"}, 0, "  --version  "},
      {player, {"help"}, 0, "usage: vardel-player [options]"},
      {player, {"--version"}, 0, "vardel-player "},
      {player,
       {"--platform", "Foo"},
       2,
       "vardel-player: unknown platform: Foo (one of Android, IPhonePlayer, "
       "WindowsPlayer, LinuxPlayer)"},
      {player, {"--frontend", "gui"}, 2, "vardel-player: unknown front end: gui (one of terminal, window, none)"},
      {player, {"--log-limit", "1MB"}, 2, "usage: vardel-player [options]"},
      {server, {"--help"}, 0, "usage: vardel-dev-server [options]"},
      {server, {"--port", "abc"}, 2, "vardel-dev-server: --port needs a whole number from 0 to 65532, not abc"},
      {server, {}, 2, "vardel-dev-server: --content and --init are needed"},
      {server,
       {"--fault", "api:*:500"},
       2,
       "vardel-dev-server: unknown endpoint: api (one of init, content, content2, report)"},
      {server, {"--fault", "init:*:boom"}, 2, "vardel-dev-server: unknown fault kind: boom"},
      {server, {"--content", folder, "--init", folder + "/absent.json"}, 1, "vardel-dev-server: cannot read"},
      {bundle, {}, 2, "bundle: no command given"},
      {bundle, {"zip"}, 2, "bundle: unknown command: zip (one of build, list, extract)"},
      {bundle, {"--version"}, 0, "bundle "},
      {bundle, {"list", "--help"}, 0, "usage: bundle list FILE"},
      {bundle, {"list", folder}, 1, "bundle: cannot read " + folder},
      {bundle, {"extract", folder, folder + "/out"}, 1, "bundle: cannot read " + folder},
      {bundle, {"build", folder}, 2, "bundle: --out is needed"},
      {pipeline, {"--help"}, 0, "  diff"},
      {pipeline, {"build", "--content", folder, "--version", "banana"}, 2, "content_pipeline: --version needs"},
      {pipeline,
       {"build", "--content", folder, "--version", "1.0.0.20261201", "--server-out", folder + "/s", "--background",
        "/etc/passwd"},
       1,
       "content_pipeline: the background /etc/passwd is not a readable JPEG or PNG image"},
      {pipeline, {"build", "--content", folder}, 2, "content_pipeline: --content, --version and --server-out"},
      {pipeline, {"list", folder}, 1, "content_pipeline: no content server tree in " + folder},
      {pipeline, {"verify"}, 2, "content_pipeline: missing TREE"},
      {pipeline, {"diff", folder}, 2, "content_pipeline: missing NEW"},
      {crypt, {"scramble", "a", "b", "0"}, 2, "content_crypt: AMOUNT needs a whole number from 1 to 255, not 0"},
      {crypt, {"encrypt"}, 2, "content_crypt: missing IN"},
      {crypt, {"--help"}, 0, "  scramble"},
      {crypt, {"encrypt", folder + "/absent", folder + "/out"}, 1, "content_crypt: cannot read"},
  };
#ifdef VARDEL_NAVMESH_BUILD_TOOL
  // These cases are added when the build defines the navmesh program's path; without it the rest
  // of the table runs unchanged.
  const std::string navmesh = VARDEL_NAVMESH_BUILD_TOOL;
  // A word that is not a number is refused before either file matters: a.obj and b.navmap are not
  // created here.
  cases.push_back(
      {navmesh, {"--cell-size", "x", "a.obj", "b.navmap"}, 2, "navmesh_build: --cell-size needs a number, not x"});
  cases.push_back({navmesh, {"a.obj"}, 2, "navmesh_build: missing OUTPUT.navmap"});
  cases.push_back({navmesh, {"--help"}, 0, "usage: navmesh_build [options] INPUT.obj OUTPUT.navmap"});
#endif
  // Taken port: one line, no abort.
  cases.push_back({server,
                   {"--content", folder, "--init", folder + "/init.json", "--port", heldPort},
                   1,
                   "vardel-dev-server: ContentServer: cannot bind 127.0.0.1:" + heldPort});
  // The taken port case needs a readable init file, or the server would stop at "cannot read"
  // before it tries to bind. It has to be written before the loop runs that case; the earlier
  // absent.json case uses a name that is never created.
  std::FILE* init = std::fopen((folder + "/init.json").c_str(), "w");
  ASSERT_NE(init, nullptr);
  std::fputs("{}", init);
  std::fclose(init);

  // The checks inside are EXPECT, so one failing case does not keep the rest from running.
  for (const Case& c : cases) {
    // The trace shows the program's file name and its arguments, for example "bundle zip", because
    // the expected code and line alone would not tell which case failed.
    std::string shown = std::filesystem::path(c.program).filename().string();
    for (const std::string& argument : c.arguments) shown += " " + argument;
    SCOPED_TRACE(shown);
    const tools_test::Run run = RunProgram(c.program, c.arguments);
    EXPECT_EQ(run.code, c.code) << run.output;
    EXPECT_TRUE(HasLineStartingWith(run.output, c.line)) << run.output;
    // A failure that is not about the command line is one line.
    if (c.code == 1) {
      // The first newline being the last character means exactly one line that ends in a newline.
      // For empty output both sides are npos and compare equal, but the line check above has
      // already failed then.
      EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    }
  }
  ::close(held);
}

}  // namespace
