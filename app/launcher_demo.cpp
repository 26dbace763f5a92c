/*
 * Plays a fixed update story on the launcher's screens. BuildLauncherScene instantiates the UI,
 * adds the component and points the launcher hooks at it; the component's routine then sends tips,
 * opens two dialogs and runs the package download. Control comes back from the screens through
 * flags, which the routine polls once per frame. A missing template ends the program with code 1,
 * a finished download or a refused offer with code 0.
 */
#include "launcher_demo.h"

#include <map>

#include "core/msg_dispatch.h"
#include "loader/loader.h"
#include "platform/application.h"
#include "platform/console_log.h"
#include "platform/game_object.h"
#include "platform/template.h"
#include "ui/launcher_hooks.h"
#include "ui/launcher_resources.h"
#include "ui/main_download_package_panel_view.h"
#include "ui/main_tip_manager.h"
#include "util/main_local_msg_type.h"

namespace vardel::demo {
namespace {

using VardelEngine::LauncherHooks;
using VardelEngine::MainTipManager;
using VardelEngine::MainTipParam;

// The demo's preload configuration texts.
const std::map<std::string, std::string> kPreloadTexts = {
    {"Get_Version_Info", "正在获取版本信息."},
    {"Title_Tip", "提示"},
    {"Cancel", "取消"},
    {"Sure", "确定"},
    {"CommonTips_C_T_D_11302", "知道了"},
    {"Network_Error", "网络错误"},
    {"Retry", "重试"},
    {"Resource_File_Update_Failed", "资源文件更新失败，请检查网络后重试。"},
    {"DownloadPanel_Title", "下载新版本"},
    {"Config_Error", "配置错误"},
    {"Download_Pause", "暂停"},
    {"Download_Continue", "继续"},
    {"Download_Install", "安装"},
    {"DownloadPanel_Progress", "下载进度："},
    {"Version_Update", "版本更新"},
    {"Download_Packge_Failed", "安装包下载失败，是否重新下载？"},
    {"Download_Failed_Left", "重新下载"},
    {"Download_Failed_Right", "退出"},
};

// Goes through the message dispatcher rather than to the loading panel, so the routine needs no
// pointer to it.
void Tip(const std::string& text) {
  VardelEngine::MsgDispatch::SendMsg(VardelEngine::MsgId{VardelEngine::MainLocalMsgType::UPDATE_LOADING_TIP}, text);
}

class LauncherDemo : public platform::Component {
 public:
  // Filled in by BuildLauncherScene after AddComponent, so code that runs during AddComponent
  // cannot use it or canvas yet.
  std::string packageUrl;
  platform::Transform* canvas = nullptr;
  bool allowed = false;  // the update service's progress switch

  void Start() override { StartRoutine(Run()); }

 private:
  platform::Routine Run() {
    auto panel = VardelEngine::LauncherResources::LoadTemplate("UpdateLoadingPanel");
    if (!panel) {
      platform::Application::Quit(1);
      co_return;
    }
    panel->Instantiate(canvas)->SetActive(true);
    co_yield platform::WaitForSeconds{0.3f};
    allowed = true;  // the init reply has arrived
    // Four tips at 1.2 s each hold this stage for about 4.8 s.
    for (const char* line :
         {"正在连接服务器.", "正在检查资源更新.", "正在下载资源 1.2MB/3.5MB", "正在下载资源 3.5MB/3.5MB"}) {
      Tip(line);
      co_yield platform::WaitForSeconds{1.2f};
    }

    bool retried = false;
    MainTipParam failed;
    failed.isSystemTip = true;
    failed.Title = LauncherHooks::Text("Network_Error");
    failed.Text = LauncherHooks::Text("Resource_File_Update_Failed");
    failed.isOneButton = true;
    failed.MButtonFont = LauncherHooks::Text("Retry");
    // retried is captured by reference: it lives in the coroutine frame, and the loop below keeps
    // it in scope until the callback has run.
    failed.MCallBack = [&retried] { retried = true; };
    MainTipManager::GetInstance()->OpenTip(failed);
    while (!retried) co_yield nullptr;

    Tip("正在检查版本信息.");
    co_yield platform::WaitForSeconds{1.0f};
    bool chosen = false;
    MainTipParam offer;
    offer.Title = LauncherHooks::Text("Version_Update");
    offer.Text = "发现新版本 1.0.2，需要下载新的安装包。";
    offer.LButtonFont = LauncherHooks::Text("Cancel");
    offer.RButtonFont = "下载";
    // Cancel leaves chosen false, so the routine just keeps waiting while the player shuts down.
    offer.LCallBack = [] { platform::Application::Quit(0); };
    offer.RCallBack = [&chosen] { chosen = true; };
    MainTipManager::GetInstance()->OpenTip(offer);
    while (!chosen) co_yield nullptr;

    auto download = VardelEngine::LauncherResources::LoadTemplate("DownloadPackagePanel");
    platform::GameObject* view = download ? download->Instantiate(canvas) : nullptr;
    // A missing template, object or component each ends as a null downloader, so one check covers
    // them all.
    auto* downloader = view ? view->GetComponent<VardelEngine::MainDownloadPackagePanelView>() : nullptr;
    if (!downloader) {
      platform::Application::Quit(1);
      co_return;
    }
    downloader->Init({{"url", packageUrl}, {"version", "102"}});
    while (!downloader->isDownloadDone) co_yield nullptr;
    co_yield platform::WaitForSeconds{4.0f};  // the installer starts after three
    platform::Debug::Log("launcher demo: done");
    platform::Application::Quit(0);
  }
};

}  // namespace

void BuildLauncherScene(const std::string& packageUrl, const std::string& pictureUrl) {
  VardelEngine::Loader::Instance().Init(platform::Application::persistentDataPath() + "/cache", false);
  auto ui = VardelEngine::LauncherResources::LoadTemplate("LauncherUI");
  if (!ui) {
    platform::Debug::LogError("launcher demo: no built-in resources in " + platform::Application::dataPath());
    platform::Application::Quit(1);
    return;
  }
  platform::GameObject* canvas = ui->Instantiate();
  auto* demo = canvas->AddComponent<LauncherDemo>();
  demo->packageUrl = packageUrl;
  demo->canvas = canvas->transform();
  // Captured by value because the hook outlives this call and its reference parameter.
  LauncherHooks::loadingPictureUrl = [pictureUrl] { return pictureUrl; };
  LauncherHooks::preloadText = [](const std::string& key) -> std::optional<std::string> {
    auto it = kPreloadTexts.find(key);
    // nullopt tells an unknown key apart from an empty text.
    if (it == kPreloadTexts.end()) return std::nullopt;
    return it->second;
  };
  // The hooks are global and can outlive the component, so they test the Ref first and answer
  // false or null once it is gone.
  platform::Ref<LauncherDemo> ref(demo);
  LauncherHooks::progressAllowed = [ref] { return ref && ref->allowed; };
  LauncherHooks::launcherCanvas = [ref] { return ref ? ref->canvas : nullptr; };
}

}  // namespace vardel::demo
