// The headless player: reads the application facts from the command line,
// runs the sample scene and returns its exit code.
#include <string>
#include <vector>

#include "core/thread_logger.h"
#include "demo_scene.h"
#include "platform/application.h"
#include "platform/console_log.h"
#include "platform/player.h"
#include "player_options.h"

int main(int argc, char** argv) {
  vardel::player::PlayerOptions options;
  std::string error;
  if (!vardel::player::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    platform::Debug::LogError("vardel-player: " + error);
    return 2;
  }
  if (!options.logFile.empty() && !platform::Debug::SetLogFile(options.logFile)) {
    platform::Debug::LogError("vardel-player: cannot open log file " + options.logFile);
    return 2;
  }
  platform::Application::Configure(options.application);

  platform::Player player;
  // Worker-thread log lines reach the console only once the flusher exists.
  VardelEngine::ThreadLogger::Instance();
  vardel::demo::BuildScene();
  return player.Run(60);
}
