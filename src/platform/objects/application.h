// Facts about the running application: platform, folders, version, quit
// request and the main thread.
//
// On a device the engine supplies them; on the desktop the player fills them
// from its command line or config file (app/player_options.h), with defaults
// under the user's data folder.
//
// Thread-safety: Configure() before other threads start; reads from any thread.
#pragma once

#include <string>

#include "platform/system/export.h"

namespace platform {

enum class RuntimePlatform { Android, IPhonePlayer, WindowsPlayer, LinuxPlayer };

// "Android", "IPhonePlayer", "WindowsPlayer", "LinuxPlayer".
VARDEL_API const char* RuntimePlatformName(RuntimePlatform platform);
VARDEL_API bool ParseRuntimePlatform(const std::string& text, RuntimePlatform* out);

struct VARDEL_API ApplicationConfig {
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  std::string persistentDataPath;   // writable per-application folder
  std::string streamingAssetsPath;  // read-only package contents
  std::string dataPath;             // the application's own folder
  std::string temporaryCachePath;
  // The app's native libraries (the navigation library among them): on
  // Android the folder the Java side passes, ApplicationInfo.nativeLibraryDir.
  std::string nativeLibraryPath;
  std::string version = "1.0.0";
  std::string identifier = "com.zad.game";

  // Defaults: data under $XDG_DATA_HOME (or ~/.local/share, or the temporary
  // folder) + "/vardel-player", streaming assets and native libraries
  // beside the executable.
  static ApplicationConfig Defaults();
};

class VARDEL_API Application {
 public:
  static void Configure(const ApplicationConfig& config);
  // A copy: the facts may be configured again from another thread.
  static ApplicationConfig config();

  static RuntimePlatform platform();
  static std::string persistentDataPath();
  static std::string streamingAssetsPath();
  static std::string dataPath();
  static std::string temporaryCachePath();
  static std::string nativeLibraryPath();
  static std::string version();
  static std::string identifier();
  // The streaming-assets folder as a URL the HTTP facility can read:
  // "jar:file://" + dataPath + "!/assets" on Android, "file://" + path elsewhere.
  static std::string streamingAssetsUrl();

  // Hands `url` to the system's browser; the desktop build logs it.
  static void OpenURL(const std::string& url);
  // Asks the running player to stop after the current frame.
  static void Quit(int exitCode = 0);
  static bool isQuitting();

  static bool IsMainThread();
  static void MarkMainThread();
};

}  // namespace platform
