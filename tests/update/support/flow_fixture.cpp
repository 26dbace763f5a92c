#include "update/support/flow_fixture.h"

#include <filesystem>

#include "bridge/channel_agent.h"
#include "ui/main_tip_manager.h"

namespace update_test {
namespace {

const std::vector<std::pair<std::string, std::string>> kTexts = {
    {"Network_Error", "网络错误"},
    {"Failed_To_Get_Server_List", "获取服务器列表失败"},
    {"Server_List_Data_Format_Error", "服务器列表格式错误"},
    {"Title_Tip", "提示"},
    {"Retry", "重试"},
    {"Resource_File_Update_Failed", "资源更新失败"},
    {"Version_Update", "版本更新"},
    {"Download", "去下载"},
    {"DownloadPanel_Title", "下载新版本"},
    {"Sure", "确定"},
    {"Cancel", "取消"},
    {"Download_Fail", "下载失败"},
    {"Download_Res_Fail", "{0} 下载失败"},
    {"Now_Loading_Res", "正在下载"},
};

}  // namespace

FlowFixture::FlowFixture() {
  tree_ = temp_.path() + "/tree/";
  std::filesystem::create_directories(tree_);
  resources_ = VARDEL_RESOURCES_DIR;
  version_ = "1.0.3";
  ConfigureApp();
  server_ =
      std::make_unique<dev_server::DevServer>(dev_server::DevServerOptions{.contentRoot = tree_, .initReply = "{}"});
  Zad::ChannelAgent::mPcChannelID = "and_channel";
  Zad::ChannelAgent::mPcInitUrl = server_->InitUrl() + ",example.test";
  Zad::ChannelAgent::mPcReportUrl = server_->ReportUrl();
  // The local phase first: it replaces the preload texts with the package's (none here).
  EXPECT_TRUE(RunLocalPhase());
  VardelEngine::PreLoadTextMap texts;
  for (const auto& [key, text] : kTexts) texts.emplace(key, text);
  assets().AddPreLoadConfigAssetsDic(texts);
  OpenLauncherCanvas();
  CountFinishes();
}

// The condition should not be true already, or the wait ends before the reply. Returns false if it
// doesn't hold within RunUntil's default of 10 seconds.
bool FlowFixture::Handshake(const std::function<bool()>& done) {
  http().Get_Http_InitInfo();
  return RunUntil(done);
}

}  // namespace update_test
