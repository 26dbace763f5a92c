/*
 * Device operations share one JavaClassHandle, so the first of them to run opens the Java class
 * and the later ones reuse it. GetVersion additionally sends a message before its Java call, while
 * GetScreenSafeArea makes no Java call at all.
 */
#include "bridge/device_tool.h"

#include <any>

#include "bridge/java_class_handle.h"
#include "core/msg_dispatch.h"

namespace Zad {

namespace {
// Construction only stores the name, so no Java call happens during static initialisation; Get()
// opens the class.
JavaClassHandle deviceToolClass("com.zad.android.DeviceTool");
}  // namespace

std::string DeviceTool::GetDeviceID() { return deviceToolClass.Get().CallStatic<std::string>("getDeviceID"); }

std::string DeviceTool::GetVersion() {
  // Sent before the Java call, so the message goes out even when getVersion then throws.
  VardelEngine::MsgDispatch::SendMsg(VardelEngine::MsgId{std::string("KOLMASDKLOG")},
                                     std::any(std::string("logStartCheckGameVersionClient")));
  return deviceToolClass.Get().CallStatic<std::string>("getVersion");
}

void DeviceTool::Quit() { deviceToolClass.Get().CallStatic("finish"); }
void DeviceTool::SetScreenBrightness(float brightness) {
  deviceToolClass.Get().CallStatic("setScreenBrightness", brightness);
}
float DeviceTool::GetScreenBrightness() { return deviceToolClass.Get().CallStatic<float>("getScreenBrightness"); }
float DeviceTool::GetUserScreenBrightness() {
  return deviceToolClass.Get().CallStatic<float>("getUserScreenBrightness");
}
float DeviceTool::GetNotchScreenHeight() { return deviceToolClass.Get().CallStatic<float>("getNotchScreenHeight"); }
void DeviceTool::InstallApk(const std::string& apkfile) { deviceToolClass.Get().CallStatic("installApk", apkfile); }

void DeviceTool::GetScreenSafeArea(platform::Rect* safe_area, int* resolution_width, int* resolution_height) {
  // Each output is optional: a null pointer is skipped and the others are still written.
  if (safe_area) *safe_area = platform::Rect{};
  if (resolution_width) *resolution_width = 0;
  if (resolution_height) *resolution_height = 0;
}

}  // namespace Zad
