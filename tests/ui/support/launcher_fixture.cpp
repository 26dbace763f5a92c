#include "ui/support/launcher_fixture.h"

#include <chrono>

#include "loader/loader.h"
#include "platform/bundle/resources.h"
#include "platform/game_object.h"
#include "platform/http/http_client.h"
#include "platform/template.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"
#include "ui/launcher_hooks.h"
#include "ui/launcher_resources.h"
#include "ui/main_tip_manager.h"

namespace ui_test {

const std::map<std::string, std::string> kTexts = {
    {"Get_Version_Info", "正在获取版本信息."},
    {"Title_Tip", "提示"},
    {"Cancel", "取消"},
    {"Sure", "确定"},
    {"CommonTips_C_T_D_11302", "知道了"},
    {"Network_Error", "网络错误"},
    {"Retry", "重试"},
    {"DownloadPanel_Title", "下载新版本"},
    {"Config_Error", "配置错误"},
    {"Download_Pause", "暂停"},
    {"Download_Continue", "继续"},
    {"Download_Install", "安装"},
    {"DownloadPanel_Progress", "下载进度："},
    {"Version_Update", "版本更新"},
    {"Download_Packge_Failed", "安装包下载失败"},
    {"Download_Failed_Left", "重新下载"},
    {"Download_Failed_Right", "退出"},
};

std::string T(const std::string& key) { return kTexts.at(key); }

LauncherFixture::LauncherFixture() {
  VardelEngine::Loader::Instance().Init(temp_.path() + "/cache", false);
  platform::ApplicationConfig config = saved_;
  config.dataPath = VARDEL_RESOURCES_DIR;
  config.persistentDataPath = temp_.path();
  platform::Application::Configure(config);
  platform::Screen::SetResolution(1280, 720);
  VardelEngine::LauncherHooks::preloadText = [](const std::string& key) -> std::optional<std::string> {
    auto it = kTexts.find(key);
    if (it == kTexts.end()) return std::nullopt;
    return it->second;
  };
  VardelEngine::LauncherHooks::progressAllowed = [this] { return allowProgress_; };
  VardelEngine::LauncherHooks::loadingPictureUrl = [this] { return "file://" + temp_.path() + "/no-update.jpg"; };
  canvas_ = Instantiate("LauncherUI");
  VardelEngine::LauncherHooks::launcherCanvas = [this] { return canvas_->transform(); };
}

LauncherFixture::~LauncherFixture() {
  VardelEngine::LauncherHooks::Reset();
  VardelEngine::MainTipManager::GetInstance()->tippanelTemplate.reset();
  platform::Resources::UnloadAll();
  platform::Application::Configure(saved_);
  platform::Screen::SetResolution(1280, 720);
}

void LauncherFixture::Frame(double seconds) {
  clock_.Advance(seconds);
  player_.Tick();
}

void LauncherFixture::Frames(int count, double seconds) {
  for (int i = 0; i < count; ++i) Frame(seconds);
}

bool LauncherFixture::RunUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Frame(seconds);
    if (auto* client = platform::HttpClient::Current(); client && client->HasPendingWork()) client->WaitForWork(0.002);
  }
  return true;
}

platform::GameObject* LauncherFixture::Instantiate(const std::string& templateName) {
  auto found = VardelEngine::LauncherResources::LoadTemplate(templateName);
  EXPECT_TRUE(found) << templateName;
  if (!found) return nullptr;
  return found->Instantiate(canvas_ ? canvas_->transform() : nullptr);
}

platform::DrawList LauncherFixture::Draw() { return platform::BuildDrawList(player_.scene()); }

platform::Text* LauncherFixture::Label(platform::GameObject* root, const std::string& path) {
  platform::Transform* found = root->transform()->Find(path);
  return found ? found->gameObject()->GetComponent<platform::Text>() : nullptr;
}

}  // namespace ui_test
