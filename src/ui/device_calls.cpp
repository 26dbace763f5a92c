#include "ui/device_calls.h"

#include "platform/application.h"
#include "platform/console_log.h"

namespace VardelEngine::DeviceCalls {

// The desktop has no package installer: the request is logged, so a run
// shows where a device would install.
void InstallApk(const std::string& path) { platform::Debug::Log("DeviceTool.InstallApk " + path); }

void Quit() {
  platform::Debug::Log("DeviceTool.Quit");
  platform::Application::Quit(0);
}

}  // namespace VardelEngine::DeviceCalls
