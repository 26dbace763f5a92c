/*
 * Answers for the channel on a desktop build from one record shared by the whole process, which
 * the two setters fill. Only gamereporturl reads a stored value back; another key gives an empty
 * string, which leaves the choice to the caller's default.
 */
#include "update/channel_link.h"

#include "core/logger_helper.h"

namespace VardelEngine::ChannelLink {
namespace {

// The desktop build has no channel SDK: it keeps the configured values.
struct DesktopChannel {
  std::string channelId;
  std::string initUrl;
  std::string reportUrl;
};

DesktopChannel& Desktop() {
  static DesktopChannel desktop;
  return desktop;
}

}  // namespace

std::string GetSdkInfoByKey(const std::string& key) {
  if (key == "gamereporturl") return Desktop().reportUrl;
  return {};
}

void ReportMilestone(const std::string& key) { LoggerHelper::Debug("CommonUToS-->" + key + ":1"); }

void SetDesktopChannelInfo(const std::string& channelId, const std::string& initUrl) {
  Desktop().channelId = channelId;
  Desktop().initUrl = initUrl;
}

void SetDesktopReportUrl(const std::string& reportUrl) { Desktop().reportUrl = reportUrl; }

}  // namespace VardelEngine::ChannelLink
