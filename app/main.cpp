// The player: reads the application facts and its own options from the
// command line (player_options.h), runs the boot scene through a front end
// and returns its exit code.
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "boot/boot_scene.h"
#include "boot/desktop_channel.h"
#include "boot/module_image_check.h"
#include "command_line/command_line.h"
#include "core/thread_logger.h"
#include "interrupt_watch.h"
#include "platform/frontend/headless_front_end.h"
#include "platform/frontend/terminal_front_end.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "player_options.h"
#include "ui/native_dialogs.h"
#include "update/game_http_manager.h"
#if VARDEL_WITH_WINDOW
#include "platform/frontend/window_front_end.h"
#endif

namespace {

using vardel::player::FrontEnd;

// Set once the console goes to a file: what ends the run must still reach the user.
bool consoleInFile = false;

void Say(const std::string& line) {
  if (consoleInFile) std::fprintf(stderr, "%s\n", line.c_str());
}

int Fail(const std::string& message) {
  platform::Debug::LogError("vardel-player: " + message);
  Say("vardel-player: " + message);
  return 2;
}

struct Installed {
#if VARDEL_WITH_WINDOW
  platform::WindowFrontEnd* window = nullptr;
#endif
};

// Adds the chosen front end to the player; false with `error` set.
bool InstallFrontEnd(platform::Player& player, const vardel::player::PlayerOptions& options, Installed* installed,
                     std::string* error) {
  switch (options.frontEnd) {
    case FrontEnd::Terminal: {
      platform::TerminalFrontEnd::Options terminal;
      terminal.answers = options.answers;
      return platform::TerminalFrontEnd::Install(player, terminal, error) != nullptr;
    }
    case FrontEnd::Window: {
#if VARDEL_WITH_WINDOW
      platform::WindowFrontEnd::Options window;
      window.answers = options.answers;
      window.screenshot = options.screenshot;
      window.screenshotAt = options.screenshotAt;
      window.quitAfterScreenshot = options.quitAfterScreenshot;
      installed->window = platform::WindowFrontEnd::Install(player, window, error);
      return installed->window != nullptr;
#else
      (void)installed;
      *error = "this player was built without the window front end (SDL2)";
      return false;
#endif
    }
    case FrontEnd::None:
      return platform::HeadlessFrontEnd::Install(player, options.answers, error) != nullptr;
  }
  return true;
}

// How far the content update got, for the line of an interrupt.
std::string UpdateProgress() {
  const auto& http = VardelEngine::GameHttpManager::instance;
  if (!http || http->maxAssetsCount <= 0) return "no content download had started";
  const int done = std::clamp(http->curerntUpdateAssetsCount, 0, http->maxAssetsCount);
  return fmt::format("{} of {} files and {} of {} bytes done, {} files left", done, http->maxAssetsCount,
                     http->CurrentUpdateSize, http->TotalUpdateSize, http->maxAssetsCount - done);
}

// A first run without options finds no package beside the player: say where
// it looked and how to name one, before the update fails on every file.
void WarnWithoutPackage(const std::string& streaming) {
  const std::string config = streaming + "/channelassets/assetsconfig.json";
  std::error_code ignored;
  if (std::filesystem::is_regular_file(config, ignored)) return;
  const std::string line = "vardel-player: no package in " + streaming + " (" + config +
                           " is missing); pass --streaming DIR with a package tree (content_pipeline build "
                           "--package-out DIR writes one)";
  platform::Debug::LogWarning(line);
  Say(line);
}

int Run(vardel::player::PlayerOptions& options) {
  std::string error;
  if (!options.screenshot.empty() && options.frontEnd != FrontEnd::Window)
    return Fail("--screenshot needs --frontend window");
  // Folders become file URLs and content paths: relative ones would not survive that.
  for (std::string* folder : {&options.application.persistentDataPath, &options.application.streamingAssetsPath,
                              &options.application.dataPath, &options.application.temporaryCachePath}) {
    if (!folder->empty()) *folder = std::filesystem::absolute(*folder).lexically_normal().string();
  }
  const std::string& data = options.application.persistentDataPath;
  std::error_code created;
  std::filesystem::create_directories(data, created);
  if (created) return Fail("cannot create the data folder " + data + ": " + created.message());
  // On a terminal the screen belongs to the picture; the console goes to a file.
  if (options.logFile.empty() && options.frontEnd == FrontEnd::Terminal && ::isatty(STDOUT_FILENO)) {
    options.logFile = data + "/console.log";
  }
  // Configured first: a log file in the data folder is opened under its rules.
  platform::Application::Configure(options.application);
  platform::Debug::SetLogFileLimit(options.logLimit);
  if (!options.logFile.empty() && !platform::Debug::SetLogFile(options.logFile)) {
    return Fail("cannot open log file " + options.logFile);
  }
  consoleInFile = !options.logFile.empty();
  WarnWithoutPackage(platform::Application::streamingAssetsPath());

  int code = 0;
  std::optional<std::string> interruptLine;
  {
    platform::Player player;
    player.Service<platform::DocumentLimits>().maxDepth = options.jsonDepth;
    VardelEngine::GameHttpManager::DownloadPatches = options.downloadPatches;
    // Worker-thread log lines reach the console only once the flusher exists.
    VardelEngine::ThreadLogger::Instance();
    Installed installed;
    if (!InstallFrontEnd(player, options, &installed, &error)) return Fail(error);
    // After the front end: the watch takes the signals over from it.
    auto* watch = vardel::player::InterruptWatch::Install(player, &UpdateProgress);
    VardelEngine::GameHttpManager::DownloadConcurrency = options.downloadConcurrency;
    DesktopChannel::initUrl = options.initUrl;
    DesktopChannel::reportUrl = options.reportUrl;
    if (!options.signingPublicKey.empty()) ModuleImageCheck::PublicKeyHex = options.signingPublicKey;
    // Native boxes have no Java side here: the front end shows them.
    VardelEngine::NativeDialogs::Install();
    if (!BuildBootScene())
      return Fail("no boot scene: the launcher resources are missing in " + options.application.dataPath);
    code = player.Run(60);
    VardelEngine::NativeDialogs::Uninstall();
    interruptLine = watch->line();
#if VARDEL_WITH_WINDOW
    if (installed.window && installed.window->screenshotPending() && !interruptLine) {
      const std::string line =
          fmt::format("vardel-player: the run ended at {:.1f} s, before --screenshot-at {}; no screenshot was written",
                      player.RealtimeSinceStartup(), options.screenshotAt);
      platform::Debug::LogWarning(line);
      Say(line);
      if (code == 0) code = 1;
    }
#endif
  }
  // The front end has given the screen back: the line stays readable.
  if (interruptLine) std::fprintf(stderr, "vardel-player: %s\n", interruptLine->c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  vardel::player::PlayerOptions options;
  command_line::Program program("vardel-player", "");
  program.Add(vardel::player::PlayerCommand(options), [&options] { return Run(options); });
  return program.Main(argc, argv);
}
