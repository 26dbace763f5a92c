// What the update service asks of the channel: per-channel file names, the
// progress milestones, and the desktop values the channel asset
// configuration gives. One place, so the channel agent replaces it whole.
//
// Thread-safety: main thread only.
#pragma once

#include <string>

namespace VardelEngine::ChannelLink {

// The channel's setting for `key`; empty selects the caller's default.
std::string GetSdkInfoByKey(const std::string& key);
// Milestone `key` with the value "1" and a fresh empty player record.
void ReportMilestone(const std::string& key);
// "ChannelInfo": desktop channel id and init address; "gamereporturl": report address.
void SetDesktopChannelInfo(const std::string& channelId, const std::string& initUrl);
void SetDesktopReportUrl(const std::string& reportUrl);

}  // namespace VardelEngine::ChannelLink
