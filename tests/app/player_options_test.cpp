/*
 * Feeds argument lists to ParseArguments and checks what lands in PlayerOptions, or which error
 * text comes back. Settings are applied in the order they stand, and `--config` puts a file's
 * settings in at its own place in the list, so whichever source comes last wins. Several tests
 * pass one PlayerOptions through successive calls and pick each value to differ from the one
 * before, which makes the order of those calls part of the test. The failure table instead starts
 * each row from fresh options and looks for a fragment of the message.
 */
#include "player_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vardel::player {
namespace {

using platform::RuntimePlatform;

// The config file stands in the middle of the list to show both directions. `--app-version 1.0.0`
// comes before it and gives way to `version=2.3.4`; `--data` comes after it and replaces
// `/var/game/data` with the temporary folder.
TEST(PlayerOptions, ConfigFileTakesEveryKeyAndLaterOptionsWin) {
  test_support::TempFolder folder;
  const std::string file = folder.path() + "/player.conf";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the parser opens the file. The text mixes spaces around `=`, a blank line, a whole-line
  // comment and one after a value: `streaming=/opt/assets   # package contents` has to come out as
  // `/opt/assets`, without the padding.
  std::ofstream(file) << "# desktop settings\n"
                         "platform = Android\n"
                         "data=/var/game/data\n"
                         "streaming=/opt/assets   # package contents\n"
                         "\n"
                         "app-data=/opt/game\n"
                         "cache=/tmp/game-cache\n"
                         "native-libs=/opt/game/lib\n"
                         "version=2.3.4\n"
                         "identifier=com.zad.test\n"
                         "log=/var/log/game.log\n";
  PlayerOptions options;
  std::string error;
  ASSERT_TRUE(ParseArguments({"--app-version", "1.0.0", "--config", file, "--data=" + folder.path()}, options, error))
      << error;
  const auto& app = options.application;
  EXPECT_EQ(app.platform, RuntimePlatform::Android);
  EXPECT_EQ(app.persistentDataPath, folder.path());
  EXPECT_EQ(app.streamingAssetsPath, "/opt/assets");
  EXPECT_EQ(app.dataPath, "/opt/game");
  EXPECT_EQ(app.temporaryCachePath, "/tmp/game-cache");
  EXPECT_EQ(app.nativeLibraryPath, "/opt/game/lib");
  EXPECT_EQ(app.version, "2.3.4");
  EXPECT_EQ(app.identifier, "com.zad.test");
  EXPECT_EQ(options.logFile, "/var/log/game.log");
}

TEST(PlayerOptions, FrontEndOptions) {
  PlayerOptions options;
  std::string error;
  // Defaults are read before the first parse, since the later checks would not show what an
  // untouched PlayerOptions holds.
  EXPECT_EQ(options.frontEnd, FrontEnd::Terminal);
  EXPECT_FALSE(options.answers);
  ASSERT_TRUE(ParseArguments(
      {"--frontend=window", "--answer", "1*3,quit", "--screenshot", "shot.png", "--screenshot-at", "2.5"}, options,
      error))
      << error;
  EXPECT_EQ(options.frontEnd, FrontEnd::Window);
  EXPECT_EQ(options.answers, "1*3,quit");
  EXPECT_EQ(options.screenshot, "shot.png");
  EXPECT_DOUBLE_EQ(options.screenshotAt, 2.5);
  EXPECT_FALSE(options.quitAfterScreenshot);  // a screenshot leaves the run going
  ASSERT_TRUE(ParseArguments({"--after-screenshot", "quit"}, options, error)) << error;
  EXPECT_TRUE(options.quitAfterScreenshot);
  // Continuing is also the default, so it is asked for after `quit` has set the flag; on fresh
  // options this check would pass even if the value were ignored.
  ASSERT_TRUE(ParseArguments({"--after-screenshot=continue"}, options, error)) << error;
  EXPECT_FALSE(options.quitAfterScreenshot);
}

TEST(PlayerOptions, ChannelAddressesAndSigningKey) {
  PlayerOptions options;
  std::string error;
  const std::string key(64, 'a');
  ASSERT_TRUE(ParseArguments({"--init-url", "http://127.0.0.1:8080/query.php,dev.test", "--report-url=https://r/x.php",
                              "--signing-public-key", key},
                             options, error))
      << error;
  EXPECT_EQ(options.initUrl, "http://127.0.0.1:8080/query.php,dev.test");
  EXPECT_EQ(options.reportUrl, "https://r/x.php");
  EXPECT_EQ(options.signingPublicKey, key);
}

TEST(PlayerOptions, LogLimitAndJsonDepth) {
  PlayerOptions options;
  EXPECT_EQ(options.logLimit, platform::Debug::kDefaultLogFileLimit);
  EXPECT_EQ(options.jsonDepth, 64);
  std::string error;
  ASSERT_TRUE(ParseArguments({"--log-limit", "1048576", "--json-depth=16"}, options, error)) << error;
  EXPECT_EQ(options.logLimit, 1048576u);
  EXPECT_EQ(options.jsonDepth, 16);
  // Zero is an accepted limit, unlike the `-1` and `1MB` rows of the failure table.
  ASSERT_TRUE(ParseArguments({"--log-limit=0"}, options, error)) << error;
  EXPECT_EQ(options.logLimit, 0u);
}

TEST(PlayerOptions, DownloadConcurrencyFromTheCommandLineAndTheConfigFile) {
  PlayerOptions options;
  EXPECT_EQ(options.downloadConcurrency, 1);
  std::string error;
  ASSERT_TRUE(ParseArguments({"--download-concurrency", "8"}, options, error)) << error;
  EXPECT_EQ(options.downloadConcurrency, 8);
  test_support::TempFolder folder;
  const std::string path = folder.path() + "/player.conf";
  // The file spells this key with underscores where the command line uses hyphens.
  std::ofstream(path) << "download_concurrency = 32\n";
  ASSERT_TRUE(ParseArguments({"--config", path}, options, error)) << error;
  EXPECT_EQ(options.downloadConcurrency, 32);
  // Both sources meet in one call: the file gives 32, then the later option brings it back to 1.
  ASSERT_TRUE(ParseArguments({"--config", path, "--download-concurrency=1"}, options, error)) << error;
  EXPECT_EQ(options.downloadConcurrency, 1);
}

TEST(PlayerOptions, PatchesAreOnUnlessASettingTurnsThemOff) {
  test_support::TempFolder folder;
  const std::string config = folder.path() + "/player.conf";
  std::ofstream(config) << "download_patches=off\n";
  PlayerOptions options;
  EXPECT_TRUE(options.downloadPatches);
  std::string error;
  ASSERT_TRUE(ParseArguments({"--config", config}, options, error)) << error;
  EXPECT_FALSE(options.downloadPatches);
  ASSERT_TRUE(ParseArguments({"--download-patches=on"}, options, error)) << error;
  EXPECT_TRUE(options.downloadPatches);
}

TEST(PlayerOptions, BadInputIsAnErrorNamingIt) {
  test_support::TempFolder folder;
  // Writes a config file and returns its path, so a table row can create its own input in place.
  // The whole table is built before the first row is parsed, hence the distinct names: two rows
  // sharing one would both read the text written last.
  const auto write = [&](const std::string& name, const std::string& text) {
    const std::string path = folder.path() + "/" + name;
    std::ofstream(path) << text;
    return path;
  };
  struct Case {
    std::vector<std::string> arguments;
    std::string fragment;  // expected in the error
  };
  const Case cases[] = {
      {{"--platform", "Amiga"}, "unknown platform: Amiga (one of Android, IPhonePlayer, WindowsPlayer, LinuxPlayer)"},
      {{"--data"}, "--data needs a value"},
      {{"--speed", "2"}, "unknown option --speed"},
      {{"game.conf"}, "unexpected argument game.conf"},
      {{"--config", folder.path() + "/missing.conf"}, "cannot read config file"},
      {{"--config", write("no_equals.conf", "platform Android\n")}, "no_equals.conf:1: expected key=value"},
      {{"--config", write("unknown.conf", "# one\nspeed=2\n")}, "unknown.conf:2: unknown setting: speed"},
      {{"--config", write("nested.conf", "config=other.conf\n")}, "nested.conf:1: unknown setting: config"},
      {{"--config", write("platform.conf", "platform=Amiga\n")}, "platform.conf:1: unknown platform: Amiga"},
      {{"--frontend", "vga"}, "unknown front end: vga (one of terminal, window, none)"},
      {{"--init-url", "ftp://host/q.php"}, "--init-url needs an http or https address"},
      {{"--report-url", "127.0.0.1:9/r"}, "--report-url needs an http or https address"},
      {{"--signing-public-key", "abc"}, "--signing-public-key needs 64 hex digits"},
      {{"--signing-public-key", std::string(63, 'a') + "g"}, "--signing-public-key needs 64 hex digits"},
      {{"--screenshot-at", "soon"}, "--screenshot-at needs seconds"},
      {{"--after-screenshot", "exit"}, "--after-screenshot needs continue or quit, not exit"},
      {{"--log-limit", "-1"}, "--log-limit needs a number of bytes"},
      {{"--log-limit", "1MB"}, "--log-limit needs a number of bytes"},
      {{"--json-depth", "0"}, "--json-depth needs a number of levels from 1 to 100000"},
      {{"--json-depth", "100001"}, "--json-depth needs a number of levels from 1 to 100000"},
      {{"--download-concurrency", "0"}, "--download-concurrency needs a number of files from 1 to 64, not 0"},
      {{"--download-concurrency", "65"}, "--download-concurrency needs a number of files from 1 to 64"},
      {{"--download-concurrency", "8x"}, "--download-concurrency needs a number of files from 1 to 64"},
      {{"--config", write("concurrency.conf", "download_concurrency=-2\n")},
       "concurrency.conf:1: --download-concurrency needs a number of files from 1 to 64, not -2"},
      {{"--download-patches", "yes"}, "--download-patches needs on or off, not yes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    PlayerOptions options;
    std::string error;
    EXPECT_FALSE(ParseArguments(c.arguments, options, error));
    // The message is searched rather than compared whole, because for a config file it can hold a
    // path into the temporary folder, which the table does not spell out.
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vardel::player
