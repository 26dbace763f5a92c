#include "platform/objects/application.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "platform/system/thread_annotations.h"

namespace platform {
namespace {

struct State {
  Mutex mutex;
  ApplicationConfig config GUARDED_BY(mutex) = ApplicationConfig::Defaults();
  std::atomic<bool> quitting{false};
  // Asked by every log call from any thread; moved by each new player.
  std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
};

State& TheState() {
  static State state;
  return state;
}

// One field of the facts, read under their lock.
template <class Field>
auto Fact(Field ApplicationConfig::*field) {
  State& state = TheState();
  MutexLock lock(state.mutex);
  return state.config.*field;
}

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path().string() : exe.parent_path().string();
}

}  // namespace

const char* RuntimePlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::Android:
      return "Android";
    case RuntimePlatform::IPhonePlayer:
      return "IPhonePlayer";
    case RuntimePlatform::WindowsPlayer:
      return "WindowsPlayer";
    case RuntimePlatform::LinuxPlayer:
      return "LinuxPlayer";
  }
  return "LinuxPlayer";
}

bool ParseRuntimePlatform(const std::string& text, RuntimePlatform* out) {
  for (auto candidate : {RuntimePlatform::Android, RuntimePlatform::IPhonePlayer, RuntimePlatform::WindowsPlayer,
                         RuntimePlatform::LinuxPlayer}) {
    if (text == RuntimePlatformName(candidate)) {
      *out = candidate;
      return true;
    }
  }
  if (text == "iOS") {
    *out = RuntimePlatform::IPhonePlayer;
    return true;
  }
  if (text == "Windows") {
    *out = RuntimePlatform::WindowsPlayer;
    return true;
  }
  if (text == "Linux") {
    *out = RuntimePlatform::LinuxPlayer;
    return true;
  }
  return false;
}

ApplicationConfig ApplicationConfig::Defaults() {
  ApplicationConfig config;
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = std::filesystem::temp_directory_path().string();
  }
  config.persistentDataPath = base + "/vardel-player";
  config.dataPath = ExecutableFolder();
  config.streamingAssetsPath = config.dataPath + "/StreamingAssets";
  config.nativeLibraryPath = config.dataPath;
  config.temporaryCachePath = std::filesystem::temp_directory_path().string() + "/vardel-player";
  return config;
}

void Application::Configure(const ApplicationConfig& config) {
  State& state = TheState();
  MutexLock lock(state.mutex);
  state.config = config;
}

ApplicationConfig Application::config() {
  State& state = TheState();
  MutexLock lock(state.mutex);
  return state.config;
}
RuntimePlatform Application::platform() { return Fact(&ApplicationConfig::platform); }
std::string Application::persistentDataPath() { return Fact(&ApplicationConfig::persistentDataPath); }
std::string Application::streamingAssetsPath() { return Fact(&ApplicationConfig::streamingAssetsPath); }
std::string Application::dataPath() { return Fact(&ApplicationConfig::dataPath); }
std::string Application::temporaryCachePath() { return Fact(&ApplicationConfig::temporaryCachePath); }
std::string Application::nativeLibraryPath() { return Fact(&ApplicationConfig::nativeLibraryPath); }
std::string Application::version() { return Fact(&ApplicationConfig::version); }
std::string Application::identifier() { return Fact(&ApplicationConfig::identifier); }

std::string Application::streamingAssetsUrl() {
  if (platform() == RuntimePlatform::Android) return "jar:file://" + dataPath() + "!/assets";
  if (platform() == RuntimePlatform::WindowsPlayer) return "file:///" + streamingAssetsPath();
  return "file://" + streamingAssetsPath();
}

void Application::OpenURL(const std::string& url) { Debug::Log("Application.OpenURL " + url); }

void Application::Quit(int exitCode) {
  TheState().quitting = true;
  if (Player* player = Player::Current()) player->RequestQuit(exitCode);
}

bool Application::isQuitting() { return TheState().quitting; }

bool Application::IsMainThread() { return std::this_thread::get_id() == TheState().mainThread; }

void Application::MarkMainThread() { TheState().mainThread = std::this_thread::get_id(); }

}  // namespace platform
