/*
 * Connects the channel SDK to the launcher. Init asks Zad::ChannelAgent to start, and the agent's
 * events come back through the callbacks that AddSdkEvent subscribes. The first initialised report
 * starts crash reporting and then calls the boot's loading-panel hook. Login, logout, exit and
 * common events are logged and passed to the handler installed for each, and end there when none
 * is set. The static queries go straight to the agent and keep nothing here.
 */
#include "bridge/game_sdk_manager.h"

#include "bridge/channel_agent.h"
#include "bridge/device_tool.h"
#include "bridge/java_side.h"
#include "core/logger_helper.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "platform/system/crash_reporter.h"
#include "platform/system/main_thread.h"
#include "platform/system/system_info.h"

using VardelEngine::LoggerHelper;

// Callers must check for null: without a running player nothing is created.
GameSdkManager* GameSdkManager::_instance() {
  VARDEL_MAIN_THREAD_ONLY();
  if (!instance && platform::Player::Current()) {
    LoggerHelper::Debug("GameSdkManager Instance");
    platform::GameObject* object = platform::GameObject::New("GameSdkManager");
    instance = object->AddComponent<GameSdkManager>();
  }
  return instance.get();
}

void GameSdkManager::Awake() {
  // The channel events arrive as posted tasks; their queue must be running.
  Zad::EnsureScheduler();
  AddSdkEvent();
}
void GameSdkManager::OnDestroy() { RemoveSdkEvent(); }

void GameSdkManager::AddSdkEvent() {
  Zad::ChannelAgent::InitializedEvent += platform::Delegate<void(bool)>(this, &GameSdkManager::InitializedCallback);
  Zad::ChannelAgent::LoginEvent += LoginPart(this, &GameSdkManager::LoginCallback);
  Zad::ChannelAgent::LogoutEvent += ActionPart(this, &GameSdkManager::LogoutCallback);
  Zad::ChannelAgent::ExitEvent += ActionPart(this, &GameSdkManager::ExitCallback);
  Zad::ChannelAgent::CommonEvent += CommonPart(this, &GameSdkManager::CommonCallBack);
}

// Each line rebuilds the delegate AddSdkEvent made from the same object and method, so the two
// lists must stay in step. A subscription missing here would leave the event holding a delegate to
// a destroyed component.
void GameSdkManager::RemoveSdkEvent() {
  Zad::ChannelAgent::InitializedEvent -= platform::Delegate<void(bool)>(this, &GameSdkManager::InitializedCallback);
  Zad::ChannelAgent::LoginEvent -= LoginPart(this, &GameSdkManager::LoginCallback);
  Zad::ChannelAgent::LogoutEvent -= ActionPart(this, &GameSdkManager::LogoutCallback);
  Zad::ChannelAgent::ExitEvent -= ActionPart(this, &GameSdkManager::ExitCallback);
  Zad::ChannelAgent::CommonEvent -= CommonPart(this, &GameSdkManager::CommonCallBack);
}

// Only this method tests and sets the flag. A direct call of SDK_Initialize starts the channel
// without being counted.
void GameSdkManager::Init() {
  if (isCallInitialize_) return;
  SDK_Initialize();
  isCallInitialize_ = true;
  LoggerHelper::Debug("GameSdkManager: SDK start requested");
}

void GameSdkManager::SDK_Initialize() { Zad::ChannelAgent::Initialize(); }

// The service belongs to the current player, so fetch it again for each use instead of storing the
// pointer.
GameSdkManager::BootHooks* GameSdkManager::Hooks() {
  platform::Player* player = platform::Player::Current();
  return player ? &player->Service<BootHooks>() : nullptr;
}

void GameSdkManager::InitializedCallback(bool state) {
  platform::Debug::Log(std::string("SDK InitializedCallback--------------->>>") + (state ? "True" : "False"));
  if (initialized_) {
    LoggerHelper::Warning("SDK InitializedCallback again: ignored, the boot already continued");
    return;
  }
  // Set before the steps below, so that a report arriving while they run is ignored too.
  initialized_ = true;
  LoggerHelper::Debug("GameSdkManager: SDK initialised");
  // Crash reporting comes first so that it already covers the opening of the panel. InitBugly logs
  // a failed setup and returns, so the panel still opens.
  InitBugly();
  if (BootHooks* hooks = Hooks(); hooks && hooks->openLoadingPanel) hooks->openLoadingPanel();
}

void GameSdkManager::LoginCallback(const std::string& str) {
  platform::Debug::Log("SDK LoginCallback-------------->>>" + Zad::SecretForLog(str));
  // The handler gets the full text; only the log line above is shortened.
  if (LoginCallbackPart) LoginCallbackPart(str);
}

void GameSdkManager::LogoutCallback() {
  platform::Debug::Log("SDK LogoutCallback--------------->>>");
  if (LogoutCallbackPart) LogoutCallbackPart();
}

void GameSdkManager::ExitCallback() {
  platform::Debug::Log("SDK ExitCallback--------------->>>");
  if (ExitCallbackPart) ExitCallbackPart();
}

void GameSdkManager::CommonCallBack(const std::string& key, const std::string& value) {
  platform::Debug::Log("CommonCallBack Success!!!!key=" + key + "<---->value=" + Zad::SecretForLog(value));
  if (CommonCallBackPart) CommonCallBackPart(key, value);
}

// The result can be empty: outside demonstration builds an empty id from the channel is passed on
// as it is.
std::string GameSdkManager::GetChannel() {
  std::string channel = Zad::ChannelAgent::GetChannelID();
  if (LoggerHelper::IsDemoBuild() && channel.empty()) return std::string(VardelEngine::BuildSettings::kDemoChannelId);
  return channel;
}

std::string GameSdkManager::GetSdkInfoByKey(const std::string& key) {
  VARDEL_MAIN_THREAD_ONLY();
  return Zad::ChannelAgent::GetSdkInfo(key);
}

std::string GameSdkManager::GetGameReportUrl() {
  VARDEL_MAIN_THREAD_ONLY();
  std::string url = GetSdkInfoByKey("gamereporturl");
  platform::Debug::Log("initlog:gamereporturl:" + url);
  return url;
}

bool GameSdkManager::GetIsUseObb() {
  VARDEL_MAIN_THREAD_ONLY();
  return Zad::ChannelAgent::CheckUseObb();
}
std::string GameSdkManager::GetObbDecoPath() {
  VARDEL_MAIN_THREAD_ONLY();
  return Zad::ChannelAgent::GetObbDecoPath();
}
std::string GameSdkManager::LoadFileForPackage(const std::string& filepath) {
  VARDEL_MAIN_THREAD_ONLY();
  return Zad::ChannelAgent::LoadFileForPackage(filepath);
}

std::string GameSdkManager::GetVersion() { return Zad::DeviceTool::GetVersion(); }
float GameSdkManager::getBatteryPercent() { return platform::SystemInfo::batteryLevel(); }

// buglyAppID_ doubles as the "crash reporting is on" flag that SetBuglyUserId tests.
void GameSdkManager::InitBugly() {
  buglyAppID_ = CrashReportAppId;
  if (buglyAppID_.empty()) return;
  try {
    platform::CrashReporter::SetDebugMode(false);
    platform::CrashReporter::SetDefaults(GetChannel(), std::nullopt, "", 0);
    platform::CrashReporter::Init(buglyAppID_);
    platform::CrashReporter::EnableUncaughtExceptionHandler();
  } catch (const std::exception& error) {
    LoggerHelper::Error(std::string("InitBugly faile!") + error.what());
    // Turns reporting off again, so later user ids are not sent to a reporter that failed to
    // start.
    buglyAppID_.clear();
  }
}

// An id given before InitBugly has run is dropped, not remembered, so the caller has to set it
// after the SDK has reported in.
void GameSdkManager::SetBuglyUserId(const std::string& userId) {
  if (buglyAppID_.empty()) return;
  try {
    platform::CrashReporter::SetUserId(userId);
  } catch (const std::exception& error) {
    LoggerHelper::Error(std::string("SetBuglyUserId faile!") + error.what());
  }
}
