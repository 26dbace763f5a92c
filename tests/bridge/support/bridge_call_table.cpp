/*
 * Pairs bridge operations with the exact text of the Java call they must make, and turns a
 * recorded call into text of the same form. A test runs a case's call, formats what the back end
 * recorded with FormatCall and compares the result with the expected string character by
 * character. The sample player record feeds both the calls and the expected strings, so the two
 * sides agree on its JSON by construction. The formatter and the handwritten strings have to keep
 * one layout: class, dot, method, then typed arguments in brackets.
 */
#include "bridge/support/bridge_call_table.h"

#include "bridge/audio_player.h"
#include "bridge/audio_recorder.h"
#include "bridge/channel_agent.h"
#include "bridge/device_tool.h"
#include "bridge/dialog_manager.h"
#include "bridge/local_notification.h"
#include "bridge/web_view.h"

namespace Zad::testing {

namespace {

// The values are picked to break lossy conversions. RoleID is 2^53 + 1, which a double cannot
// hold: passed through one it becomes 9007199254740992 and the last digit gives it away. The emoji
// in RoleName takes four bytes in UTF-8 and a surrogate pair in UTF-16, so a string conversion
// that handles only shorter characters changes the text.
ChannelUserInfo SampleUser() {
  ChannelUserInfo info;
  info.ZoneID = 3;
  info.RoleID = 9007199254740993;
  info.RoleName = "龙王🐉";
  info.UserID = "u-77";
  return info;
}

// The prefix here already holds the class, so callers pass just the method and its arguments.
// Device below stops at the package, so its callers start with the class: "AudioPlayer.stop()"
// becomes "com.zad.android.AudioPlayer.stop()".
std::string Agent(const std::string& call) { return "com.zad.channel.ChannelAgent." + call; }
std::string Device(const std::string& call) { return "com.zad.android." + call; }

}  // namespace

// Uses the same GetJson as the record the calls send, so a change of the JSON layout moves both
// sides together and does not show up as a failed case.
std::string SampleUserJson() { return SampleUser().GetJson(); }

// Arguments are joined by a comma and a blank, and an empty list still gets its brackets, as in
// "com.zad.android.AudioPlayer.stop()". The type in front of a value, such as the "int:" of
// "int:7", has to come from FormatJavaValue, since nothing is added here.
std::string FormatCall(const std::string& className, const std::string& method,
                       const std::vector<platform::JavaValue>& args) {
  std::string line = className + "." + method + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) line += ", ";
    line += platform::FormatJavaValue(args[i]);
  }
  return line + ")";
}

// The calls are stored and run after this function has returned, so the lambdas copy user. A
// capture by reference would dangle.
std::vector<BridgeCallCase> BridgeCallTable() {
  // The argument as it stands inside the brackets, with its type in front, ready to be put into
  // the expected strings of the cases that send the sample player.
  const std::string json = "String:" + SampleUserJson();
  const ChannelUserInfo user = SampleUser();
  // A compile-time constant, so the lambdas can use its value without capturing it. It does not
  // fit in 32 bits, so a bridge that narrowed it to an int would record a different number.
  constexpr std::int64_t kAt = 1767225600123;
  // Some rows pin down behaviour the call itself does not show. The dialog rows pass null
  // callbacks and still expect a listener proxy for each button, while AudioPlay drops its null
  // callback from the Java arguments. The notification rows pass the text B once and expect it
  // twice. CommonUToS sends a default player, so its JSON is built separately from the sample.
  return {
      {"GetChannelID", [] { ChannelAgent::GetChannelID(); }, Agent("getChannelID()")},
      {"GetAgentID", [] { ChannelAgent::GetAgentID(); }, Agent("getAgentID()")},
      {"GetInitUrl", [] { ChannelAgent::GetInitUrl(); }, Agent("getInitUrl()")},
      {"Login", [user] { ChannelAgent::Login(user); }, Agent("login(" + json + ")")},
      {"Logout", [user] { ChannelAgent::Logout(user); }, Agent("logout(" + json + ")")},
      {"Pay", [user] { ChannelAgent::Pay(user, "o-1", "p-9", 9.99); },
       Agent("pay(" + json + ", String:o-1, String:p-9, double:9.99)")},
      {"ExtrasCallback", [user] { ChannelAgent::ExtrasCallback(user, "x=1"); },
       Agent("extrascallback(" + json + ", String:x=1)")},
      {"ReportEnterZone", [user] { ChannelAgent::ReportEnterZone(user); }, Agent("reportEnterZone(" + json + ")")},
      {"ReportCreateRole", [user] { ChannelAgent::ReportCreateRole(user); }, Agent("reportCreateRole(" + json + ")")},
      {"ReportLoginRole", [user] { ChannelAgent::ReportLoginRole(user); }, Agent("reportLoginRole(" + json + ")")},
      {"ReportLogoutRole", [user] { ChannelAgent::ReportLogoutRole(user); }, Agent("reportLogoutRole(" + json + ")")},
      {"ReportLevelUp", [user] { ChannelAgent::ReportLevelUp(user); }, Agent("reportLevelUp(" + json + ")")},
      {"FacebookActive", [] { ChannelAgent::FacebookActive("install"); }, Agent("facebookActive(String:install)")},
      {"CommonUToS", [] { ChannelAgent::CommonUToS(ChannelUserInfo{}, "logStartDownloadResource", "1"); },
       Agent("commonUToS(String:" + ChannelUserInfo{}.GetJson() + ", String:logStartDownloadResource, String:1)")},
      {"GetObbDecoPath", [] { ChannelAgent::GetObbDecoPath(); }, Agent("getObbDecoPath()")},
      {"CheckUseObb", [] { ChannelAgent::CheckUseObb(); }, Agent("checkUseObb()")},
      {"LoadFileForPackage", [] { ChannelAgent::LoadFileForPackage("conf/a.txt"); },
       Agent("loadFileForPackage(String:conf/a.txt)")},
      {"GetSdkInfo", [] { ChannelAgent::GetSdkInfo("cldir"); }, Agent("getSdkInfo(String:cldir)")},
      {"GetDeviceID", [] { DeviceTool::GetDeviceID(); }, Device("DeviceTool.getDeviceID()")},
      {"GetVersion", [] { DeviceTool::GetVersion(); }, Device("DeviceTool.getVersion()")},
      {"SetScreenBrightness", [] { DeviceTool::SetScreenBrightness(0.25f); },
       Device("DeviceTool.setScreenBrightness(float:0.25)")},
      {"GetScreenBrightness", [] { DeviceTool::GetScreenBrightness(); }, Device("DeviceTool.getScreenBrightness()")},
      {"GetUserScreenBrightness", [] { DeviceTool::GetUserScreenBrightness(); },
       Device("DeviceTool.getUserScreenBrightness()")},
      {"GetNotchScreenHeight", [] { DeviceTool::GetNotchScreenHeight(); }, Device("DeviceTool.getNotchScreenHeight()")},
      {"InstallApk", [] { DeviceTool::InstallApk("/data/pkg/game.apk"); },
       Device("DeviceTool.installApk(String:/data/pkg/game.apk)")},
      {"ShowMessage", [] { DialogManager::ShowMessage("T", "M", "OK", nullptr); },
       Device("DialogManager.showMessage(String:T, String:M, String:OK, proxy:com.zad.android.DialogListener)")},
      {"ShowConfirm", [] { DialogManager::ShowConfirm("T", "M", "Yes", nullptr, "No", nullptr); },
       Device("DialogManager.showConfirm(String:T, String:M, String:Yes, proxy:com.zad.android.DialogListener, "
              "String:No, proxy:com.zad.android.DialogListener)")},
      {"WebViewOpen", [] { WebView::Open("https://notice.vardel.test/a?b=1"); },
       Device("GameWebView.open(String:https://notice.vardel.test/a?b=1)")},
      {"AudioPlay", [] { AudioPlayer::Play("file:///voice/1.amr", nullptr); },
       Device("AudioPlayer.play(String:file:///voice/1.amr)")},
      {"AudioStop", [] { AudioPlayer::Stop(); }, Device("AudioPlayer.stop()")},
      {"RecorderStart", [] { AudioRecorder::Start(); }, Device("AudioRecorder.start()")},
      {"RecorderStop", [] { AudioRecorder::Stop(); }, Device("AudioRecorder.stop()")},
      {"SendNotification", [] { LocalNotification::SendNotification(7, kAt, "A", "B"); },
       Device("LocalNotification.SetNotification(int:7, long:1767225600123, String:A, String:B, String:B)")},
      {"SendRepeatingQuarter",
       [] { LocalNotification::SendRepeatingNotification(8, kAt, LocalNotification::CalendarUnit::Quarter, "A", "B"); },
       Device("LocalNotification.SetRepeatingNotification(int:8, long:1767225600123, long:900000, String:A, "
              "String:B, String:B)")},
      {"SendRepeatingOutOfRange",
       [] {
         // The value 12 is cast in to stand for a unit outside the known ones. The call must still
         // reach Java, with an interval of 0, where the Quarter row above expects 900000.
         LocalNotification::SendRepeatingNotification(9, kAt, static_cast<LocalNotification::CalendarUnit>(12), "A",
                                                      "B");
       },
       Device("LocalNotification.SetRepeatingNotification(int:9, long:1767225600123, long:0, String:A, String:B, "
              "String:B)")},
      {"CancelNotification", [] { LocalNotification::CancelNotification(7); },
       Device("LocalNotification.CancelNotification(int:7)")},
      {"CancelAllNotifications", [] { LocalNotification::CancelAllNotifications(40); },
       Device("LocalNotification.CancelAllNotifications(int:40)")},
  };
}

}  // namespace Zad::testing
