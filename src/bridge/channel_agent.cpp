#include "bridge/channel_agent.h"

#include <optional>

#include "bridge/java_side.h"
#include "core/logger_helper.h"
#include "core/scheduler.h"
#include "platform/java/java_class.h"
#include "platform/system/console_log.h"

namespace Zad {

using VardelEngine::LoggerHelper;

// Agent() passes this same object on each registration attempt, so a retry after a failure does
// not introduce a second listener.
const std::shared_ptr<ChannelAgent::ChannelListener> ChannelAgent::channelListener =
    std::make_shared<ChannelAgent::ChannelListener>();

namespace {

// Empty until getInstance and setEventListener have both succeeded; nothing here resets it
// afterwards.
std::optional<platform::JavaObject> agentObject;

// The Java agent, created and given the listener by the first operation.
const platform::JavaObject& Agent() {
  if (!agentObject) {
    platform::JavaObject agent =
        OpenJavaClass("com.zad.channel.ChannelAgent").CallStatic<platform::JavaObject>("getInstance");
    // Checked before the registration, so a null instance surfaces as an exception that names the
    // call, and agentObject stays empty for the next attempt.
    if (!agent) throw platform::JavaException("com.zad.channel.ChannelAgent.getInstance returned null");
    // Kept only once the listener is registered, so a failed registration
    // is retried by the next operation instead of losing every notification.
    agent.Call("setEventListener", ChannelAgent::channelListener);
    agentObject = std::move(agent);
  }
  // Runs on every call, not just the first, and before the caller's own Java call, so a
  // notification provoked by that call has a scheduler to go to.
  EnsureScheduler();
  return *agentObject;
}

}  // namespace

// The capture initialisers read the arguments on the calling thread, because args is only a
// reference and may be gone when the task runs. The event field is touched only inside the task.
// For example, onCommonSToU with "k" and "v" posts a task that calls CommonEvent.Invoke("k", "v").
void ChannelAgent::ChannelListener::Invoke(const std::string& method, const std::vector<platform::JavaValue>& args) {
  if (method == "onInitialized") {
    Scheduler::PostTask([state = BoolArg(args, 0)] { ChannelAgentEvent::InitializedEvent.Invoke(state); });
  } else if (method == "onLogin") {
    Scheduler::PostTask([json = StringArg(args, 0)] { ChannelAgentEvent::LoginEvent.Invoke(json); });
  } else if (method == "onLogout") {
    Scheduler::PostTask([] { ChannelAgentEvent::LogoutEvent.Invoke(); });
  } else if (method == "onExit") {
    Scheduler::PostTask([] { ChannelAgentEvent::ExitEvent.Invoke(); });
  } else if (method == "onCommonSToU") {
    Scheduler::PostTask(
        [key = StringArg(args, 0), value = StringArg(args, 1)] { ChannelAgentEvent::CommonEvent.Invoke(key, value); });
  } else {
    // An unknown name posts no task and throws nothing here; this warning is its only trace.
    LoggerHelper::Warning("ChannelListener: no such notification " + method);
  }
}

std::string ChannelAgent::GetChannelID() { return Agent().Call<std::string>("getChannelID"); }
std::string ChannelAgent::GetAgentID() { return Agent().Call<std::string>("getAgentID"); }
std::string ChannelAgent::GetInitUrl() { return Agent().Call<std::string>("getInitUrl"); }
void ChannelAgent::Initialize() { Agent().Call("initialize"); }
void ChannelAgent::Login(const ChannelUserInfo& userInfo) { Agent().Call("login", userInfo.GetJson()); }
void ChannelAgent::Logout(const ChannelUserInfo& userInfo) { Agent().Call("logout", userInfo.GetJson()); }

void ChannelAgent::Pay(const ChannelUserInfo& userInfo, const std::string& orderID, const std::string& productID,
                       double amount) {
  // Fetched before the log line, so when the agent cannot be obtained the exception leaves before
  // a payment step is logged.
  const platform::JavaObject& agent = Agent();
  platform::Debug::Log("支付流程11=" + SecretForLog(orderID));
  agent.Call("pay", userInfo.GetJson(), orderID, productID, amount);
}

void ChannelAgent::ExtrasCallback(const ChannelUserInfo& userInfo, const std::string& extrasParams) {
  // Java method names are case-sensitive, so this all-lower-case spelling must not be aligned with
  // the C++ name.
  Agent().Call("extrascallback", userInfo.GetJson(), extrasParams);
}
void ChannelAgent::ReportEnterZone(const ChannelUserInfo& userInfo) {
  Agent().Call("reportEnterZone", userInfo.GetJson());
}
void ChannelAgent::ReportCreateRole(const ChannelUserInfo& userInfo) {
  Agent().Call("reportCreateRole", userInfo.GetJson());
}
void ChannelAgent::ReportLoginRole(const ChannelUserInfo& userInfo) {
  Agent().Call("reportLoginRole", userInfo.GetJson());
}
void ChannelAgent::ReportLogoutRole(const ChannelUserInfo& userInfo) {
  Agent().Call("reportLogoutRole", userInfo.GetJson());
}
void ChannelAgent::ReportLevelUp(const ChannelUserInfo& userInfo) { Agent().Call("reportLevelUp", userInfo.GetJson()); }
void ChannelAgent::FacebookActive(const std::string& type) { Agent().Call("facebookActive", type); }

void ChannelAgent::CommonUToS(const ChannelUserInfo& userInfo, const std::string& key, const std::string& value) {
  Agent().Call("commonUToS", userInfo.GetJson(), key, value);
}

std::string ChannelAgent::GetObbDecoPath() { return Agent().Call<std::string>("getObbDecoPath"); }
bool ChannelAgent::CheckUseObb() { return Agent().Call<bool>("checkUseObb"); }
std::string ChannelAgent::LoadFileForPackage(const std::string& filePath) {
  return Agent().Call<std::string>("loadFileForPackage", filePath);
}
std::string ChannelAgent::GetSdkInfo(const std::string& key) { return Agent().Call<std::string>("getSdkInfo", key); }

}  // namespace Zad
