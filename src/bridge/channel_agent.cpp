#include "bridge/channel_agent.h"

#include "core/logger_helper.h"
#include "platform/console_log.h"

namespace Zad {

using VardelEngine::LoggerHelper;

std::string ChannelAgent::GetChannelID() { return mPcChannelID; }
std::string ChannelAgent::GetAgentID() { return {}; }
std::string ChannelAgent::GetInitUrl() { return mPcInitUrl; }
void ChannelAgent::Initialize() { LoggerHelper::Debug("ChannelAgent initialize (desktop)"); }
void ChannelAgent::Login(const ChannelUserInfo&) {}
void ChannelAgent::Logout(const ChannelUserInfo&) {}
void ChannelAgent::Pay(const ChannelUserInfo&, const std::string& orderID, const std::string&, double) {
  platform::Debug::Log("支付流程11=" + orderID);
}
void ChannelAgent::ExtrasCallback(const ChannelUserInfo&, const std::string&) {}
void ChannelAgent::ReportEnterZone(const ChannelUserInfo&) {}
void ChannelAgent::ReportCreateRole(const ChannelUserInfo&) {}
void ChannelAgent::ReportLoginRole(const ChannelUserInfo&) {}
void ChannelAgent::ReportLogoutRole(const ChannelUserInfo&) {}
void ChannelAgent::ReportLevelUp(const ChannelUserInfo&) {}
void ChannelAgent::FacebookActive(const std::string&) {}
void ChannelAgent::CommonUToS(const ChannelUserInfo&, const std::string&, const std::string&) {}
std::string ChannelAgent::GetObbDecoPath() { return {}; }
bool ChannelAgent::CheckUseObb() { return false; }
std::string ChannelAgent::LoadFileForPackage(const std::string&) { return {}; }
std::string ChannelAgent::GetSdkInfo(const std::string& key) {
  if (key == "gamereporturl") return mPcReportUrl;
  return {};
}

}  // namespace Zad
