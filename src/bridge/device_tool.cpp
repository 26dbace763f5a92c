#include "bridge/device_tool.h"

#include <any>

#include "core/logger_helper.h"
#include "core/msg_dispatch.h"
#include "platform/application.h"

namespace Zad {

using VardelEngine::LoggerHelper;

std::string DeviceTool::GetDeviceID() { return "desktop"; }

std::string DeviceTool::GetVersion() {
  VardelEngine::MsgDispatch::SendMsg(VardelEngine::MsgId{std::string("KOLMASDKLOG")},
                                     std::any(std::string("logStartCheckGameVersionClient")));
  return platform::Application::version();
}

void DeviceTool::Quit() { platform::Application::Quit(); }
void DeviceTool::SetScreenBrightness(float) {}
float DeviceTool::GetScreenBrightness() { return 1.0f; }
float DeviceTool::GetUserScreenBrightness() { return 1.0f; }
float DeviceTool::GetNotchScreenHeight() { return 0.0f; }
void DeviceTool::InstallApk(const std::string& apkfile) { LoggerHelper::Warning("installApk (desktop): " + apkfile); }

void DeviceTool::GetScreenSafeArea(platform::Rect* safe_area, int* resolution_width, int* resolution_height) {
  if (safe_area) *safe_area = platform::Rect{};
  if (resolution_width) *resolution_width = 0;
  if (resolution_height) *resolution_height = 0;
}

}  // namespace Zad
