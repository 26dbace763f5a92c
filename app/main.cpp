// The player: reads the application facts and its own options from the
// command line, runs a scene through a front end and returns its exit code.
//
//   vardel-player [application options] [--scene demo|launcher]
//                 [--frontend terminal|window|none] [--answer RULES]
//                 [--screenshot FILE [--screenshot-at SECONDS]] [--log FILE]
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/thread_logger.h"
#include "demo_package.h"
#include "demo_scene.h"
#include "front_end_options.h"
#include "launcher_demo.h"
#include "platform/application.h"
#include "platform/console_log.h"
#include "platform/frontend/terminal_front_end.h"
#include "platform/player.h"
#if VARDEL_WITH_WINDOW
#include "platform/frontend/window_front_end.h"
#endif

namespace {

int Fail(const std::string& message) {
  platform::Debug::LogError("vardel-player: " + message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ApplicationConfig config = platform::ApplicationConfig::Defaults();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::vector<std::string> rest;
  std::string error;
  if (!config.ApplyArguments(arguments, &rest, &error)) return Fail(error);
  vardel::FrontEndOptions options;
  if (!options.Parse(rest, &error)) return Fail(error);
  std::error_code created;
  std::filesystem::create_directories(config.persistentDataPath, created);
  if (created) return Fail("cannot create the data folder " + config.persistentDataPath + ": " + created.message());
  const bool fullScreenTerminal = options.frontEnd == vardel::FrontEnd::Terminal && ::isatty(STDOUT_FILENO);
  std::string logFile = options.logFile;
  // On a terminal the screen belongs to the picture; the console goes to a file.
  if (logFile.empty() && fullScreenTerminal) logFile = config.persistentDataPath + "/console.log";
  if (!logFile.empty() && !platform::Debug::SetLogFile(logFile)) return Fail("cannot open log file " + logFile);
  platform::Application::Configure(config);

  platform::Player player;
  // Worker-thread log lines reach the console only once the flusher exists.
  VardelEngine::ThreadLogger::Instance();
  switch (options.frontEnd) {
    case vardel::FrontEnd::Terminal: {
      platform::TerminalFrontEnd::Options terminal;
      terminal.answers = options.answers;
      if (!platform::TerminalFrontEnd::Install(player, terminal, &error)) return Fail(error);
      break;
    }
    case vardel::FrontEnd::Window: {
#if VARDEL_WITH_WINDOW
      platform::WindowFrontEnd::Options window;
      window.answers = options.answers;
      window.screenshot = options.screenshot;
      window.screenshotAt = options.screenshotAt;
      if (!platform::WindowFrontEnd::Install(player, window, &error)) return Fail(error);
#else
      return Fail("this player was built without the window front end (SDL2)");
#endif
      break;
    }
    case vardel::FrontEnd::None:
      break;
  }
  std::unique_ptr<vardel::demo::DemoPackage> package;
  if (options.scene == "launcher") {
    package = std::make_unique<vardel::demo::DemoPackage>();
    vardel::demo::BuildLauncherScene(package->packageUrl(), package->pictureUrl());
  } else {
    vardel::demo::BuildScene();
  }
  return player.Run(60);
}
