#include "bridge/desktop_answers.h"

#include <memory>

#include "bridge/channel_agent.h"
#include "bridge/dialog_manager.h"
#include "platform/java/desktop_java_backend.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "platform/system/system_info.h"

namespace Zad {

namespace {

using platform::DesktopJavaBackend;
using platform::JavaCall;
using platform::JavaValue;

constexpr const char* kAgent = "com.zad.channel.ChannelAgent";
constexpr const char* kDeviceTool = "com.zad.android.DeviceTool";
constexpr const char* kAudioPlayer = "com.zad.android.AudioPlayer";
constexpr const char* kDialogManager = "com.zad.android.DialogManager";

std::shared_ptr<platform::JavaProxy> ProxyArgAt(const JavaCall& call, std::size_t index) {
  if (index >= call.args.size()) return nullptr;
  const auto* proxy = std::get_if<std::shared_ptr<platform::JavaProxy>>(&call.args[index]);
  return proxy ? *proxy : nullptr;
}

std::shared_ptr<platform::JavaProxy> ProxyArg(const JavaCall& call) { return ProxyArgAt(call, 0); }

std::string TextArg(const JavaCall& call, std::size_t index) {
  if (index >= call.args.size()) return {};
  const auto* text = std::get_if<std::string>(&call.args[index]);
  return text ? *text : std::string();
}

void InstallChannelAnswers() {
  // Static because the registered lambdas run long after this function has returned; they capture
  // nothing and share this one variable.
  static std::shared_ptr<platform::JavaProxy> listener;
  DesktopJavaBackend::SetAnswer(kAgent, "setEventListener", [](const JavaCall& call) {
    listener = ProxyArg(call);
    return JavaValue{};
  });
  // No SDK to start: report success the way a device does, through the listener.
  DesktopJavaBackend::SetAnswer(kAgent, "initialize", [](const JavaCall&) {
    // The listener is called before "initialize" returns. ChannelListener answers by posting a
    // task instead of raising the event here.
    if (listener) listener->Invoke("onInitialized", {true});
    return JavaValue{};
  });
  // The mPc* fields are read when the answer is asked for, not when it is installed, so they may
  // be filled after InstallDesktopAnswers has run.
  DesktopJavaBackend::SetAnswer(kAgent, "getChannelID",
                                [](const JavaCall&) { return JavaValue{ChannelAgent::mPcChannelID}; });
  DesktopJavaBackend::SetAnswer(kAgent, "getInitUrl",
                                [](const JavaCall&) { return JavaValue{ChannelAgent::mPcInitUrl}; });
  DesktopJavaBackend::SetAnswer(kAgent, "getSdkInfo", [](const JavaCall& call) {
    // The pointer is null for a missing or non-text key, so such a call falls through to the empty
    // value, as does a key other than "gamereporturl".
    const auto* key = call.args.empty() ? nullptr : std::get_if<std::string>(&call.args[0]);
    if (key && *key == "gamereporturl") return JavaValue{ChannelAgent::mPcReportUrl};
    return JavaValue{};
  });
}

void InstallDeviceAnswers() {
  static float brightness = 1.0f;
  DesktopJavaBackend::SetAnswer(kDeviceTool, "getDeviceID", [](const JavaCall&) {
    return JavaValue{platform::SystemInfo::deviceUniqueIdentifier()};
  });
  // Never empty: an empty version would make every offered package look newer.
  DesktopJavaBackend::SetAnswer(kDeviceTool, "getVersion", [](const JavaCall&) {
    std::string version = platform::Application::version();
    if (version.empty()) {
      version = platform::ApplicationConfig{}.version;
      platform::Debug::LogWarning("no application version configured; answering " + version);
    }
    return JavaValue{version};
  });
  DesktopJavaBackend::SetAnswer(kDeviceTool, "finish", [](const JavaCall&) {
    platform::Application::Quit();
    return JavaValue{};
  });
  // No system installer takes over on the desktop: the run ends as it would
  // on a device, saying where the package is.
  DesktopJavaBackend::SetAnswer(kDeviceTool, "installApk", [](const JavaCall& call) {
    const std::string path = call.args.empty() ? std::string() : TextArg(call, 0);
    platform::Debug::Log("java (desktop): " + call.className + ".installApk(" +
                         (call.args.empty() ? std::string() : platform::DescribeJavaValue(call.args[0])) +
                         "): no system installer on the desktop; the run ends, the package is at " + path);
    platform::Application::Quit();
    return JavaValue{};
  });
  DesktopJavaBackend::SetAnswer(kDeviceTool, "setScreenBrightness", [](const JavaCall& call) {
    if (!call.args.empty()) {
      if (const auto* value = std::get_if<float>(&call.args[0])) brightness = *value;
    }
    return JavaValue{};
  });
  DesktopJavaBackend::SetAnswer(kDeviceTool, "getScreenBrightness",
                                [](const JavaCall&) { return JavaValue{brightness}; });
  DesktopJavaBackend::SetAnswer(kDeviceTool, "getUserScreenBrightness",
                                [](const JavaCall&) { return JavaValue{brightness}; });
  // Nothing plays on the desktop: playback ends at once.
  static std::shared_ptr<platform::JavaProxy> audioListener;
  DesktopJavaBackend::SetAnswer(kAudioPlayer, "setListener", [](const JavaCall& call) {
    audioListener = ProxyArg(call);
    return JavaValue{};
  });
  DesktopJavaBackend::SetAnswer(kAudioPlayer, "play", [](const JavaCall&) {
    if (audioListener) audioListener->Invoke("onComplete", {});
    return JavaValue{};
  });
}

void Present(const JavaCall& call, const DialogManager::DesktopDialog& dialog) {
  platform::Player* player = platform::Player::Current();
  const auto* frontEnd = player ? player->FindService<DialogManager::DesktopFrontEnd>() : nullptr;
  if (!frontEnd || !frontEnd->show) {
    platform::Debug::LogWarning("DialogManager." + call.method + ": no front end to show \"" + dialog.title +
                                "\"; nobody can answer it");
    return;
  }
  frontEnd->show(dialog);
}

// Native boxes are shown by the player's front end, as its own dialogs.
void InstallDialogAnswers() {
  DesktopJavaBackend::SetAnswer(kDialogManager, "showMessage", [](const JavaCall& call) {
    Present(call, {TextArg(call, 0), TextArg(call, 1), TextArg(call, 2), ProxyArgAt(call, 3), {}, nullptr});
    return JavaValue{};
  });
  DesktopJavaBackend::SetAnswer(kDialogManager, "showConfirm", [](const JavaCall& call) {
    Present(call, {TextArg(call, 0), TextArg(call, 1), TextArg(call, 2), ProxyArgAt(call, 3), TextArg(call, 4),
                   ProxyArgAt(call, 5)});
    return JavaValue{};
  });
}

}  // namespace

void InstallDesktopAnswers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  InstallChannelAnswers();
  InstallDeviceAnswers();
  InstallDialogAnswers();
}

}  // namespace Zad
