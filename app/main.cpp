// The headless player: reads the application facts from the command line,
// runs the sample scene and returns its exit code.
#include <string>
#include <vector>

#include "core/thread_logger.h"
#include "demo_scene.h"
#include "platform/application.h"
#include "platform/console_log.h"
#include "platform/player.h"

int main(int argc, char** argv) {
  platform::ApplicationConfig config = platform::ApplicationConfig::Defaults();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::vector<std::string> rest;
  std::string error;
  if (!config.ApplyArguments(arguments, &rest, &error)) {
    platform::Debug::LogError("vardel-player: " + error);
    return 2;
  }
  std::string logFile;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == "--log" && i + 1 < rest.size()) {
      logFile = rest[++i];
    } else {
      platform::Debug::LogError("vardel-player: unknown option " + rest[i]);
      return 2;
    }
  }
  if (!logFile.empty() && !platform::Debug::SetLogFile(logFile)) {
    platform::Debug::LogError("vardel-player: cannot open log file " + logFile);
    return 2;
  }
  platform::Application::Configure(config);

  platform::Player player;
  // Worker-thread log lines reach the console only once the flusher exists.
  VardelEngine::ThreadLogger::Instance();
  vardel::demo::BuildScene();
  return player.Run(60);
}
