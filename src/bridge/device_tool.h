// DeviceTool: device identity, version, brightness, notch height, package
// installation and quitting, forwarded to the static methods of the Java
// class com.zad.android.DeviceTool.
//
//   std::string id = Zad::DeviceTool::GetDeviceID();
//   std::string version = Zad::DeviceTool::GetVersion();  // also queues "KOLMASDKLOG"
//   Zad::DeviceTool::InstallApk(apkPath);
//
// Without a Java side (desktop) the answers come from the engine's device
// facts and application settings; InstallApk logs; Quit asks the player to
// stop.
//
// Errors: a failing Java call throws platform::JavaException.
//
// Thread-safety: main thread only.
#pragma once

#include <string>

#include "platform/objects/math.h"
#include "platform/system/export.h"

namespace Zad {

class VARDEL_API DeviceTool {
 public:
  static std::string GetDeviceID();
  // Queues the message "KOLMASDKLOG" ("logStartCheckGameVersionClient") first,
  // on every call.
  static std::string GetVersion();
  static void Quit();
  static void SetScreenBrightness(float brightness);
  static float GetScreenBrightness();
  static float GetUserScreenBrightness();
  static float GetNotchScreenHeight();
  static void InstallApk(const std::string& apkfile);
  // Zeros on every device.
  static void GetScreenSafeArea(platform::Rect* safe_area, int* resolution_width, int* resolution_height);
};

}  // namespace Zad
