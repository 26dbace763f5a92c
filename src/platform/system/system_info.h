// Facts about the device: model, operating system, a stable identifier and
// the battery level.
//
//   std::string id = platform::SystemInfo::deviceUniqueIdentifier();  // 32 hex digits
//   float battery = platform::SystemInfo::batteryLevel();              // 0..1, or -1
//
// On the desktop: the model from the firmware tables (/sys/class/dmi) or the
// machine architecture, the system from /etc/os-release and the kernel
// release, the identifier derived from the machine id (hashed, so the raw id
// never leaves the machine) or, without one, a random id kept in the
// persistent data folder. Texts are never empty.
//
// Thread-safety: reentrant; the identifier is computed once per process.
#pragma once

#include <string>

#include "platform/system/export.h"

namespace platform {

class VARDEL_API SystemInfo {
 public:
  static std::string deviceModel();
  static std::string operatingSystem();
  static std::string deviceUniqueIdentifier();
  // Charge of the first battery as 0..1; -1 when the device reports none.
  static float batteryLevel();
};

}  // namespace platform
