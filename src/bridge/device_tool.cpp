#include "bridge/device_tool.h"

#include <any>

#include "bridge/java_class_handle.h"
#include "core/msg_dispatch.h"
#include "platform/system/main_thread.h"

namespace Zad {

namespace {
// Construction only stores the name, so no Java call happens during static initialisation; Get()
// opens the class.
JavaClassHandle deviceToolClass("com.zad.android.DeviceTool");
}  // namespace

std::string DeviceTool::GetDeviceID() {
  VARDEL_MAIN_THREAD_ONLY();
  return deviceToolClass.Get().CallStatic<std::string>("getDeviceID");
}

std::string DeviceTool::GetVersion() {
  VARDEL_MAIN_THREAD_ONLY();
  VardelEngine::MsgDispatch::SendMsg(VardelEngine::MsgId{std::string("KOLMASDKLOG")},
                                     std::any(std::string("logStartCheckGameVersionClient")));
  return deviceToolClass.Get().CallStatic<std::string>("getVersion");
}

void DeviceTool::Quit() {
  VARDEL_MAIN_THREAD_ONLY();
  deviceToolClass.Get().CallStatic("finish");
}
void DeviceTool::SetScreenBrightness(float brightness) {
  VARDEL_MAIN_THREAD_ONLY();
  deviceToolClass.Get().CallStatic("setScreenBrightness", brightness);
}
float DeviceTool::GetScreenBrightness() {
  VARDEL_MAIN_THREAD_ONLY();
  return deviceToolClass.Get().CallStatic<float>("getScreenBrightness");
}
float DeviceTool::GetUserScreenBrightness() {
  VARDEL_MAIN_THREAD_ONLY();
  return deviceToolClass.Get().CallStatic<float>("getUserScreenBrightness");
}
float DeviceTool::GetNotchScreenHeight() {
  VARDEL_MAIN_THREAD_ONLY();
  return deviceToolClass.Get().CallStatic<float>("getNotchScreenHeight");
}
void DeviceTool::InstallApk(const std::string& apkfile) {
  VARDEL_MAIN_THREAD_ONLY();
  deviceToolClass.Get().CallStatic("installApk", apkfile);
}

void DeviceTool::GetScreenSafeArea(platform::Rect* safe_area, int* resolution_width, int* resolution_height) {
  VARDEL_MAIN_THREAD_ONLY();
  if (safe_area) *safe_area = platform::Rect{};
  if (resolution_width) *resolution_width = 0;
  if (resolution_height) *resolution_height = 0;
}

}  // namespace Zad
