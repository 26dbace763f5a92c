#include "boot/desktop_channel.h"

#include "bridge/channel_agent.h"
#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"

void DesktopChannel::Apply() {
  VARDEL_MAIN_THREAD_ONLY();
  if (!initUrl.empty() && Zad::ChannelAgent::mPcInitUrl != initUrl) {
    Zad::ChannelAgent::mPcInitUrl = initUrl;
    platform::Debug::Log("DesktopChannel: init address " + initUrl);
  }
  if (!reportUrl.empty() && Zad::ChannelAgent::mPcReportUrl != reportUrl) {
    Zad::ChannelAgent::mPcReportUrl = reportUrl;
    platform::Debug::Log("DesktopChannel: report address " + reportUrl);
  }
}
