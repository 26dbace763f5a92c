#include "platform/system/system_info.h"

#include <fmt/format.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#include "platform/files/atomic_file.h"
#include "platform/files/data_file.h"
#include "platform/files/md5.h"
#include "platform/objects/application.h"
#include "platform/system/console_log.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\"");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\"");
  return text.substr(first, last - first + 1);
}

std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return Trimmed(line);
}

utsname Uname() {
  utsname names{};
  uname(&names);
  return names;
}

std::string HexDigest(std::string_view text) { return Md5::Hex(text); }

std::string RandomHex() {
  std::random_device random;
  std::string hex;
  for (int i = 0; i < 4; ++i) hex += fmt::format("{:08x}", random());
  return hex;
}

// A random id kept in the data folder, for machines without a machine id.
std::string StoredRandomId() {
  const std::string& folder = Application::persistentDataPath();
  if (folder.empty()) return RandomHex();
  const fs::path file = fs::path(folder) / "device_id";
  const std::string kept = ReadDataFile(file.string()).value_or("");
  std::string stored = Trimmed(kept.substr(0, kept.find('\n')));
  if (stored.size() == 32 && stored.find_first_not_of("0123456789abcdef") == std::string::npos) return stored;
  stored = RandomHex();
  std::string error;
  if (!AtomicWriteFile(file.string(), stored, &error)) {
    Debug::LogWarning("device id not kept (" + error + "); it changes with every start");
  }
  return stored;
}

}  // namespace

std::string SystemInfo::deviceModel() {
  const std::string product = FirstLine("/sys/class/dmi/id/product_name");
  const std::string vendor = FirstLine("/sys/class/dmi/id/sys_vendor");
  if (!product.empty() && product.find("O.E.M.") == std::string::npos) {
    return vendor.empty() || product.starts_with(vendor) ? product : vendor + " " + product;
  }
  const utsname names = Uname();
  return std::string(names.sysname) + " " + names.machine;
}

std::string SystemInfo::operatingSystem() {
  std::string pretty;
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("PRETTY_NAME=")) pretty = Trimmed(line.substr(12));
  }
  const utsname names = Uname();
  const std::string kernel = std::string(names.sysname) + " " + names.release;
  return pretty.empty() ? kernel : pretty + " (" + kernel + ")";
}

std::string SystemInfo::deviceUniqueIdentifier() {
  static std::once_flag once;
  static std::string id;
  std::call_once(once, [] {
    std::string machine = FirstLine("/etc/machine-id");
    if (machine.empty()) machine = FirstLine("/var/lib/dbus/machine-id");
    id = machine.empty() ? StoredRandomId() : HexDigest("vardel-device:" + machine);
  });
  return id;
}

float SystemInfo::batteryLevel() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/power_supply", error)) {
    if (FirstLine(entry.path() / "type") != "Battery") continue;
    const std::string capacity = FirstLine(entry.path() / "capacity");
    try {
      const int percent = std::stoi(capacity);
      if (percent >= 0 && percent <= 100) return static_cast<float>(percent) / 100.0f;
    } catch (const std::exception&) {
      // An unreadable battery is no reading; try the next.
    }
  }
  return -1.0f;
}

}  // namespace platform
