// The player: reads the application facts and its own options from the
// command line (player_options.h), runs the boot scene through a front end
// and returns its exit code.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "boot/boot_scene.h"
#include "boot/desktop_channel.h"
#include "boot/module_image_check.h"
#include "core/thread_logger.h"
#include "platform/application.h"
#include "platform/console_log.h"
#include "platform/frontend/terminal_front_end.h"
#include "platform/player.h"
#include "player_options.h"
#if VARDEL_WITH_WINDOW
#include "platform/frontend/window_front_end.h"
#endif

namespace {

using vardel::player::FrontEnd;

int Fail(const std::string& message) {
  platform::Debug::LogError("vardel-player: " + message);
  return 2;
}

// Adds the chosen front end to the player; false with `error` set.
bool InstallFrontEnd(platform::Player& player, const vardel::player::PlayerOptions& options, std::string* error) {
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
      return platform::WindowFrontEnd::Install(player, window, error) != nullptr;
#else
      *error = "this player was built without the window front end (SDL2)";
      return false;
#endif
    }
    case FrontEnd::None:
      return true;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vardel::player::PlayerOptions options;
  std::string error;
  if (!vardel::player::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    return Fail(error);
  }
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
  platform::Debug::SetLogFileLimit(options.logLimit);
  if (!options.logFile.empty() && !platform::Debug::SetLogFile(options.logFile)) {
    return Fail("cannot open log file " + options.logFile);
  }
  platform::Application::Configure(options.application);

  platform::Player player;
  player.Service<platform::DocumentLimits>().maxDepth = options.jsonDepth;
  // Worker-thread log lines reach the console only once the flusher exists.
  VardelEngine::ThreadLogger::Instance();
  if (!InstallFrontEnd(player, options, &error)) return Fail(error);
  DesktopChannel::initUrl = options.initUrl;
  DesktopChannel::reportUrl = options.reportUrl;
  if (!options.signingPublicKey.empty()) ModuleImageCheck::PublicKeyHex = options.signingPublicKey;
  if (!BuildBootScene())
    return Fail("no boot scene: the launcher resources are missing in " + options.application.dataPath);
  return player.Run(60);
}
