#include "boot/load_dll.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "boot/desktop_channel.h"
#include "boot/game_config_manager.h"
#include "boot/module_image_check.h"
#include "bridge/device_tool.h"
#include "bridge/game_sdk_manager.h"
#include "core/game_time_watch_log.h"
#include "core/logger_helper.h"
#include "core/scheduler.h"
#include "loader/build_settings.h"
#include "loader/loaded_value.h"
#include "loader/loader.h"
#include "loader/net_load_data.h"
#include "loader/xxtea.h"
#include "platform/module/module_loader.h"
#include "platform/objects/player.h"
#include "platform/objects/template.h"
#include "platform/system/console_log.h"
#include "ui/launcher_hooks.h"
#include "ui/main_tip_manager.h"
#include "update/assets_manager.h"
#include "update/game_http_manager.h"
#include "update/game_http_reported_manager.h"
#include "util/scene_object_expand.h"

using VardelEngine::LoggerHelper;

namespace {

// The pointer form of any_cast gives null unless the stored type is exactly std::string, so a name
// passed as a character pointer would come back as the empty text instead of raising.
std::string NameOf(const std::any& param) {
  const auto* name = std::any_cast<std::string>(&param);
  return name ? *name : std::string();
}

// Whether a manifest names the logical path `p`, so the path resolution has an address for it.
bool Listed(const std::string& p) {
  const auto* assets = VardelEngine::AssetsManager::instance.get();
  return assets && (assets->ServerUnpackAssetsDataDic.Find(p) || assets->PackageAssetsDataDic.Find(p) ||
                    assets->ObbUnpackAssetsDataDic.Find(p));
}

// Why the logical path `p` gave nothing, naming it.
std::string WhyMissing(const std::string& p) {
  return p + (Listed(p) ? " could not be loaded" : " is not in the update list");
}

}  // namespace

void LoadDll::Awake() {
  platform::Debug::Log("Awake-------------------------");
  _instance = this;
  if (UICamera) UICamera->clearFlags = platform::CameraClearFlags::SolidColor;
  // The SDK's initialised notification reaches the main thread through the
  // scheduler's posted tasks, so its frame step must run from now on.
  Zad::Scheduler::CheckInstance();
  platform::Ref<LoadDll> self(this);
  if (GameSdkManager::BootHooks* sdk = GameSdkManager::Hooks()) {
    sdk->openLoadingPanel = [self] {
      if (self) self->OpenLoadingpanel();
    };
  }
  if (VardelEngine::GameHttpManager::BootHooks* http = VardelEngine::GameHttpManager::Hooks()) {
    http->updateFinish = [self] {
      if (self) self->UpdateFinish();
    };
    http->setDemoBuild = &GameConfigManager::SET_VOK_DEMO;
  }
  if (VardelEngine::LauncherHooks* launcher = VardelEngine::LauncherHooks::Of()) {
    launcher->launcherCanvas = [self] { return self ? self->UpdateLaucherUICanvas.get() : nullptr; };
  }
}

void LoadDll::OnDestroy() {
  // The lower layers stop calling a boot that is gone; its player drops the
  // hooks themselves.
  platform::Player* player = platform::Player::Current();
  if (!player) return;
  if (auto* sdk = player->FindService<GameSdkManager::BootHooks>()) sdk->openLoadingPanel = nullptr;
  if (auto* http = player->FindService<VardelEngine::GameHttpManager::BootHooks>()) {
    http->updateFinish = nullptr;
    http->setDemoBuild = nullptr;
  }
  if (auto* launcher = player->FindService<VardelEngine::LauncherHooks>()) launcher->launcherCanvas = nullptr;
}

void LoadDll::Start() { OpenCheckUpdateUI(); }

void LoadDll::StartGame() { OpenCheckUpdateUI(); }

void LoadDll::OpenCheckUpdateUI() {
  VardelEngine::GameTimeWatchLog::GameUpdateLoadWatchStart();
  loadCheckUpdatePanel();
}

void LoadDll::loadCheckUpdatePanel() {
  VardelEngine::GameHttpManager::_instance()->Init(
      platform::Delegate<void()>(this, &LoadDll::GameHttpManagerInitCallback));
}

void LoadDll::GameHttpManagerInitCallback() {
  VardelEngine::GameTimeWatchLog::GameUpdateLoadWatchPrint("GameHttpManagerInitCallback");
  // The local phase has set the channel's addresses from the package.
  DesktopChannel::Apply();
  if (GameSdkManager* sdk = GameSdkManager::_instance()) sdk->Init();
}

// The start report goes out first, then the panel is shown, and only then is the init reply
// requested, so the panel is already up while the request runs.
void LoadDll::OpenLoadingpanel() {
  platform::Debug::Log("打开检测更新加载界面！");
  VardelEngine::GameHttpReportedManager::_instance()->StartApp();
  ShowLoadingpanel();
  loadCheckUpdatePanelDown();
}

void LoadDll::ShowLoadingpanel() {
  platform::Debug::Log("ShowLoadingpanel-------------------------");
  VardelEngine::VokUtil::VokShow(updateLoadingPanel);
}

void LoadDll::loadCheckUpdatePanelDown() {
  VardelEngine::GameTimeWatchLog::GameUpdateLoadWatchPrint("loadCheckUpdatePanelDown");
  LoggerHelper::Debug("完成打开检测更新加载界面!");
  VardelEngine::GameHttpManager::_instance()->Get_Http_InitInfo();
}

void LoadDll::HideLoadingpanel() {
  platform::Debug::Log("HideLoadingpanel-------------------------");
  if (UICamera) UICamera->clearFlags = platform::CameraClearFlags::Depth;
  VardelEngine::VokUtil::VokHide(updateLoadingPanel);
}

void LoadDll::UpdateFinish() { LoadGameDll(); }

void LoadDll::LoadGameDll() {
  // The modules are already loaded and the root template instantiated; a
  // second load would register their types again under a running game.
  if (handedOver_) {
    LoggerHelper::Warning("LoadGameDll: the game modules are already loaded; this finish is ignored");
    return;
  }
  // Set before the requests and not reset by a refusal. The retry therefore calls RequestImage
  // directly; going through LoadGameDll again would be ignored.
  handedOver_ = true;
  LoadMetadataForAOTAssemblies();
  RequestImage(kModuleImage);
}

void LoadDll::LoadMetadataForAOTAssemblies() {
  for (const std::string name : kSupplementImages) {
    // A game whose generic code needs no supplement ships none: not asking
    // keeps the path resolution's and the loader's error lines for real misses.
    if (!Listed(InterSource::NetLoadData::ab_dir + name)) {
      LoggerHelper::Debug("LoadGameDll: optional image " + name + " is not in the update list; skipped");
      continue;
    }
    RequestImage(name);
  }
}

void LoadDll::RequestImage(const std::string& name) {
  InterSource::NetLoadData::_instance().LoadDllBytes(
      name,
      VardelEngine::LoadCallback(
          this, name == kModuleImage ? &LoadDll::LoadLocalMainComplete : &LoadDll::LoadLocalOtherComplete),
      name, VardelEngine::LoadCallback(this, &LoadDll::LoadImageFailed));
}

void LoadDll::LoadImageFailed(const std::any& /*retVal*/, const std::any& param) {
  const std::string name = NameOf(param);
  // The generic code merely lacks a supplement's metadata; without the module there is no game.
  if (name != kModuleImage) return;
  Missing(name, WhyMissing(InterSource::NetLoadData::ab_dir + name));
}

void LoadDll::LoadLocalOtherComplete(const std::any& retVal, const std::any& param) {
  LoadLocalComplete(retVal, param, false);
}

void LoadDll::LoadLocalMainComplete(const std::any& retVal, const std::any& param) {
  LoadLocalComplete(retVal, param, true);
}

void LoadDll::LoadLocalComplete(const std::any& retVal, const std::any& param, bool isModule) {
  const auto bytes = VardelEngine::LoadedValue::Bytes(retVal);
  const std::string name = NameOf(param);
  if (!bytes) {
    // A supplement merely adds metadata; without the module nothing can
    // start, so the player is asked, not left waiting.
    if (!isModule) return;
    Refuse(name, "it cannot be loaded from the package, the cache or the content server");
  }
  auto plain = VardelEngine::Xxtea::Decrypt(*bytes, VardelEngine::BuildSettings::kGameModuleKey);
  if (!plain) Refuse(name, "cannot decrypt it: wrong key or damaged image");
  CheckImage({name, std::move(*plain), isModule});
}

void LoadDll::CheckImage(PendingImage pending) {
  if (!ModuleImageCheck::Enabled()) {
    UseImage(pending);
    return;
  }
  const std::string signature = pending.name + ModuleImageCheck::kSignatureSuffix;
  InterSource::NetLoadData::_instance().LoadDllBytes(signature,
                                                     VardelEngine::LoadCallback(this, &LoadDll::LoadSignatureComplete),
                                                     std::make_shared<const PendingImage>(std::move(pending)),
                                                     VardelEngine::LoadCallback(this, &LoadDll::LoadSignatureFailed));
}

void LoadDll::LoadSignatureFailed(const std::any& /*retVal*/, const std::any& param) {
  const auto* pending = std::any_cast<std::shared_ptr<const PendingImage>>(&param);
  if (!pending || !*pending) return;
  const std::string& name = (*pending)->name;
  std::string why = "its signature ";
  why += WhyMissing(InterSource::NetLoadData::ab_dir + name + ModuleImageCheck::kSignatureSuffix);
  Missing(name, why);
}

void LoadDll::LoadSignatureComplete(const std::any& retVal, const std::any& param) {
  const auto signature = VardelEngine::LoadedValue::Bytes(retVal);
  // The cast must name the exact type that CheckImage stored, including the const, or it gives
  // null.
  const auto* pending = std::any_cast<std::shared_ptr<const PendingImage>>(&param);
  if (!pending || !*pending) return;
  // A missing signature is refused under the image's name, not the signature's, because the retry
  // works from image names and derives the signature from them.
  if (!signature) Refuse((*pending)->name, "its signature cannot be loaded");
  const std::string why = ModuleImageCheck::Verify((*pending)->image, *signature);
  if (!why.empty()) Refuse((*pending)->name, why);
  UseImage(**pending);
}

void LoadDll::UseImage(const PendingImage& pending) {
  if (!pending.isModule) {
    const auto result = platform::MetadataRegistry::Process().Supplement(pending.image, mode);
    platform::Debug::Log(fmt::format("LoadMetadataForAOTAssembly:{}. mode:{} ret:{}", pending.name,
                                     platform::SupplementModeName(mode), platform::SupplementResultName(result)));
    return;
  }
  std::string error;
  if (!platform::ModuleLoader::LoadFromBytes(pending.image, pending.name, &error)) Refuse(pending.name, error);
  RequestRootTemplate();
}

void LoadDll::RequestRootTemplate() {
  InterSource::NetLoadData::_instance().LoadPanelAssetOrNull(
      InterSource::NetLoadData::ab_dir + kRootBundle, VardelEngine::LoadCallback(this, &LoadDll::LoadPanelComplete),
      kRootTemplate, std::nullopt, false);
}

void LoadDll::LoadPanelComplete(const std::any& retValue, const std::any& /*param*/) {
  auto root = VardelEngine::LoadedValue::As<platform::Template>(retValue);
  if (!root) Refuse(kRootBundle, "the root template cannot be loaded");
  root->Instantiate();
}

void LoadDll::Refuse(const std::string& name, const std::string& why) {
  OfferRetry(name);
  throw std::runtime_error("image " + name + " not loaded: " + why);
}

void LoadDll::Missing(const std::string& name, const std::string& why) {
  LoggerHelper::Error("!!! LoadGameDll: image " + name + " not loaded: " + why);
  OfferRetry(name);
}

void LoadDll::OfferRetry(const std::string& name) {
  const bool dialogOpen = !refused_.empty();
  if (std::find(refused_.begin(), refused_.end(), name) == refused_.end()) refused_.push_back(name);
  if (!dialogOpen) {
    using VardelEngine::LauncherHooks;
    VardelEngine::MainTipParam param;
    param.isSystemTip = true;
    param.Title = LauncherHooks::Text("Title_Tip");
    param.Text = LauncherHooks::Text("Resource_File_Update_Failed");
    param.LButtonFont = LauncherHooks::Text("Download_Failed_Left");
    param.RButtonFont = LauncherHooks::Text("Download_Failed_Right");
    platform::Ref<LoadDll> self(this);
    param.LCallBack = [self] {
      if (self) self->RetryRefusedImages();
    };
    param.RCallBack = [] { Zad::DeviceTool::Quit(); };
    // Without a dialog (logged by the manager) the next refusal tries again.
    if (!VardelEngine::MainTipManager::GetInstance()->OpenTip(param)) refused_.clear();
  }
}

void LoadDll::RetryRefusedImages() {
  auto* assets = VardelEngine::AssetsManager::_instance();
  const VardelEngine::DownloadCache& cache = VardelEngine::Loader::Instance().Cache();
  const std::vector<std::string> names = std::move(refused_);
  refused_.clear();
  for (const std::string& name : names) {
    // What was refused came from the cache; without the cached copies and
    // their records the path resolution names the content server again.
    for (const std::string& p : {InterSource::NetLoadData::ab_dir + name,
                                 InterSource::NetLoadData::ab_dir + name + ModuleImageCheck::kSignatureSuffix}) {
      const auto path = VardelEngine::AssetsManager::GetCachePath(p);
      if (!path || !assets->DropLocalUnpackAssetsData(p)) continue;
      std::error_code ignored;
      std::filesystem::remove(*path, ignored);
      std::optional<std::string> url;
      bool isSave = false;
      assets->CheckAssetUrl(p, &url, &isSave);
      if (!url || !isSave) continue;
      cache.RemoveFile(*url);
      if (const std::string kept = cache.UrlToCachePath(*url); !kept.empty()) std::filesystem::remove(kept, ignored);
    }
    platform::Debug::Log("LoadGameDll: fetching " + name + " again");
    if (name == kRootBundle) {
      RequestRootTemplate();
    } else {
      RequestImage(name);
    }
  }
}
