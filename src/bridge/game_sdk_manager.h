// GameSdkManager: the launcher's owner of the channel SDK. A single component
// on its own scene object "GameSdkManager", created on first use, subscribed
// to the five channel events from its creation to its destruction.
//
//   GameSdkManager::Hooks()->openLoadingPanel = [] { ... };   // registered by boot
//   GameSdkManager::_instance()->Init();             // one initialize, ever
//   std::string channel = GameSdkManager::_instance()->GetChannel();
//
// When the SDK reports it is initialised (on the main thread, through the
// scheduler) the manager sets up crash reporting and calls openLoadingPanel;
// a second such report is logged and ignored. Init counts as done only once
// initialize returned, so a failed start can be retried. Login results and
// generic values are logged by length only, outside demonstration builds.
// Later notifications go to the handlers the game-logic modules install.
// Crash reporting runs when BuglyAppID is non-empty; the application id is a
// build setting, and an empty one disables it.
//
// Errors: channel calls let platform::JavaException through; InitBugly and
// SetBuglyUserId catch and log.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <string>

#include "loader/build_settings.h"
#include "platform/objects/component.h"
#include "platform/objects/delegate.h"
#include "platform/objects/player_service.h"
#include "platform/system/export.h"

class VARDEL_API GameSdkManager : public platform::Component {
 public:
  using LoginPart = platform::Delegate<void(const std::string&)>;
  using ActionPart = platform::Delegate<void()>;
  using CommonPart = platform::Delegate<void(const std::string&, const std::string&)>;

  // The single instance; null when no player runs.
  static GameSdkManager* _instance();

  // What the boot lends the manager: registered by the boot's creation step,
  // dropped by its destruction.
  struct BootHooks : platform::PlayerService {
    std::function<void()> openLoadingPanel;  // the boot's open-loading-panel step
  };
  // The running player's hooks, made on first use; null without a player.
  static BootHooks* Hooks();
  // The crash-reporting application id InitBugly uses; the build setting
  // unless changed before. Empty disables crash reporting.
  static inline std::string CrashReportAppId{VardelEngine::BuildSettings::kCrashReportAppId};

  void Init();
  void SDK_Initialize();
  void AddSdkEvent();
  void RemoveSdkEvent();

  void InitializedCallback(bool state);
  void LoginCallback(const std::string& str);
  void LogoutCallback();
  void ExitCallback();
  void CommonCallBack(const std::string& key, const std::string& value);

  void SetLoginCallbackPart(LoginPart callback) { LoginCallbackPart = std::move(callback); }
  void SetLogoutCallbackPart(ActionPart callback) { LogoutCallbackPart = std::move(callback); }
  void SetExitCallbackPart(ActionPart callback) { ExitCallbackPart = std::move(callback); }
  void SetCommonCallBackPart(CommonPart callback) { CommonCallBackPart = std::move(callback); }

  // The channel id; in demonstration builds "as1" when the SDK gives none.
  std::string GetChannel();
  static std::string GetSdkInfoByKey(const std::string& key);
  static std::string GetGameReportUrl();
  static bool GetIsUseObb();
  static std::string GetObbDecoPath();
  static std::string LoadFileForPackage(const std::string& filepath);
  std::string GetVersion();
  float getBatteryPercent();

  void InitBugly();
  void SetBuglyUserId(const std::string& userId);

  bool isCallInitialize() const { return isCallInitialize_; }
  const std::string& BuglyAppID() const { return buglyAppID_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline platform::Ref<GameSdkManager> instance;

  bool isCallInitialize_ = false;
  bool initialized_ = false;
  LoginPart LoginCallbackPart;
  ActionPart LogoutCallbackPart;
  ActionPart ExitCallbackPart;
  CommonPart CommonCallBackPart;
  std::string buglyAppID_;
};
