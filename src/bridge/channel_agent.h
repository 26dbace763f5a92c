// ChannelAgent: the game's only gate to the publisher's channel SDK, which
// lives on the Java side behind com.zad.channel.ChannelAgent.
//
//   Zad::ChannelAgent::InitializedEvent += platform::Delegate<void(bool)>(this, &Boot::OnSdk);
//   Zad::ChannelAgent::CommonUToS(Zad::ChannelUserInfo{}, "logStartDownloadResource", "1");
//   std::string initUrl = Zad::ChannelAgent::GetInitUrl();  // "address,domain" or ""
//
// Every operation first obtains the Java agent (getInstance, then
// setEventListener with the one listener, once per process) and forwards to
// the instance method of the same name. Notifications from the Java side
// (any thread) are posted to Zad::Scheduler with their arguments copied and
// raise the matching ChannelAgentEvent field on the main thread, read at the
// time the task runs; one without a subscriber is dropped.
//
// Without a Java side (desktop) the channel id, init address and report
// address come from the mPc* fields, which the local manifests phase fills;
// the other operations log and return empty answers.
//
// Errors: a failing Java call (missing class or method, a Java exception)
// throws platform::JavaException to the caller.
//
// Thread-safety: operations, events and the mPc* fields belong to the main
// thread; the listener is called on Java threads and only posts tasks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/channel_user_info.h"
#include "platform/java/java_proxy.h"
#include "platform/objects/delegate.h"
#include "platform/system/export.h"

namespace Zad {

struct VARDEL_API ChannelAgentEvent {
  static inline platform::MulticastDelegate<void(bool)> InitializedEvent;
  static inline platform::MulticastDelegate<void(const std::string&)> LoginEvent;
  static inline platform::MulticastDelegate<void()> LogoutEvent;
  static inline platform::MulticastDelegate<void()> ExitEvent;
  static inline platform::MulticastDelegate<void(const std::string&, const std::string&)> CommonEvent;
};

// The add/remove face of one ChannelAgentEvent field.
template <class Signature, platform::MulticastDelegate<Signature>* Field>
struct VARDEL_API ChannelEventAccess {
  using Callback = platform::Delegate<Signature>;
  void operator+=(Callback callback) const { Field->Add(std::move(callback)); }
  void operator-=(const Callback& callback) const { Field->Remove(callback); }
};

class VARDEL_API ChannelAgent {
 public:
  // Stands for com.zad.channel.ChannelListener; each notification becomes a
  // posted task that raises its event.
  class ChannelListener : public platform::JavaProxy {
   public:
    ChannelListener() : JavaProxy("com.zad.channel.ChannelListener") {}
    void Invoke(const std::string& method, const std::vector<platform::JavaValue>& args) override;
  };
  // The one listener, registered with the Java agent on its first use.
  static const std::shared_ptr<ChannelListener> channelListener;

  static std::string GetChannelID();
  static std::string GetAgentID();
  static std::string GetInitUrl();
  static void Initialize();
  static void Login(const ChannelUserInfo& userInfo);
  static void Logout(const ChannelUserInfo& userInfo);
  static void Pay(const ChannelUserInfo& userInfo, const std::string& orderID, const std::string& productID,
                  double amount);
  static void ExtrasCallback(const ChannelUserInfo& userInfo, const std::string& extrasParams);
  static void ReportEnterZone(const ChannelUserInfo& userInfo);
  static void ReportCreateRole(const ChannelUserInfo& userInfo);
  static void ReportLoginRole(const ChannelUserInfo& userInfo);
  static void ReportLogoutRole(const ChannelUserInfo& userInfo);
  static void ReportLevelUp(const ChannelUserInfo& userInfo);
  static void FacebookActive(const std::string& type);
  static void CommonUToS(const ChannelUserInfo& userInfo, const std::string& key, const std::string& value);
  static std::string GetObbDecoPath();
  static bool CheckUseObb();
  static std::string LoadFileForPackage(const std::string& filePath);
  static std::string GetSdkInfo(const std::string& key);

  static constexpr ChannelEventAccess<void(bool), &ChannelAgentEvent::InitializedEvent> InitializedEvent{};
  static constexpr ChannelEventAccess<void(const std::string&), &ChannelAgentEvent::LoginEvent> LoginEvent{};
  static constexpr ChannelEventAccess<void(), &ChannelAgentEvent::LogoutEvent> LogoutEvent{};
  static constexpr ChannelEventAccess<void(), &ChannelAgentEvent::ExitEvent> ExitEvent{};
  static constexpr ChannelEventAccess<void(const std::string&, const std::string&), &ChannelAgentEvent::CommonEvent>
      CommonEvent{};

  // Desktop answers, filled from the channel asset configuration.
  static inline std::string mPcChannelID;
  static inline std::string mPcReportUrl;
  static inline std::string mPcInitUrl;
};

}  // namespace Zad
