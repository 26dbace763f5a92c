#include "boot/load_dll.h"

#include <fmt/format.h>

#include <locale>
#include <memory>
#include <stdexcept>

#include "boot/game_config_manager.h"
#include "boot/module_image_check.h"
#include "bridge/game_sdk_manager.h"
#include "core/game_time_watch_log.h"
#include "core/logger_helper.h"
#include "core/scheduler.h"
#include "loader/build_settings.h"
#include "loader/loaded_value.h"
#include "loader/net_load_data.h"
#include "loader/xxtea.h"
#include "platform/console_log.h"
#include "platform/module/module_loader.h"
#include "platform/template.h"
#include "ui/launcher_hooks.h"
#include "update/assets_manager.h"
#include "update/game_http_manager.h"
#include "util/scene_object_expand.h"

using VardelEngine::LoggerHelper;

namespace {

// The decrypted image; raises when the key or the bytes are wrong.
std::vector<std::uint8_t> DecryptImage(const VardelEngine::LoadedBytes& bytes, const std::string& name) {
  auto plain = VardelEngine::Xxtea::Decrypt(*bytes, VardelEngine::BuildSettings::kGameModuleKey);
  if (!plain) throw std::runtime_error("cannot decrypt " + name + ": wrong key or damaged image");
  return std::move(*plain);
}

std::string NameOf(const std::any& param) {
  const auto* name = std::any_cast<std::string>(&param);
  return name ? *name : std::string();
}

}  // namespace

void LoadDll::Awake() {
  platform::Debug::Log("Awake-------------------------");
  _instance = this;
  if (UICamera) UICamera->clearFlags = platform::CameraClearFlags::SolidColor;
  // The classic locale formats numbers as "en-US" does: a point before the decimals.
  std::locale::global(std::locale::classic());
  // The SDK's initialised notification reaches the main thread through the
  // scheduler's posted tasks, so its frame step must run from now on.
  Zad::Scheduler::CheckInstance();
  GameSdkManager::OpenLoadingPanel = [] {
    if (_instance) _instance->OpenLoadingpanel();
  };
  VardelEngine::GameHttpManager::BootUpdateFinishHook = [] {
    if (_instance) _instance->UpdateFinish();
  };
  VardelEngine::GameHttpManager::SetDemoBuildHook = &GameConfigManager::SET_VOK_DEMO;
  VardelEngine::LauncherHooks::preloadText = [](const std::string& key) -> std::optional<std::string> {
    const auto* assets = VardelEngine::AssetsManager::instance.get();
    return assets ? assets->GetPreLoadConfigConfig(key) : std::nullopt;
  };
  platform::Ref<LoadDll> self(this);
  VardelEngine::LauncherHooks::launcherCanvas = [self] { return self ? self->UpdateLaucherUICanvas.get() : nullptr; };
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
  if (GameSdkManager* sdk = GameSdkManager::_instance()) sdk->Init();
}

void LoadDll::OpenLoadingpanel() {
  platform::Debug::Log("打开检测更新加载界面！");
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
  handedOver_ = true;
  LoadMetadataForAOTAssemblies();
  InterSource::NetLoadData::_instance().LoadDllBytes(
      kModuleImage, VardelEngine::LoadCallback(this, &LoadDll::LoadLocalMainComplete), kModuleImage);
}

void LoadDll::LoadMetadataForAOTAssemblies() {
  for (const std::string name : kSupplementImages) {
    InterSource::NetLoadData::_instance().LoadDllBytes(
        name, VardelEngine::LoadCallback(this, &LoadDll::LoadLocalOtherComplete), name);
  }
}

void LoadDll::LoadLocalOtherComplete(const std::any& retVal, const std::any& param) {
  const auto bytes = VardelEngine::LoadedValue::Bytes(retVal);
  if (!bytes) return;
  const std::string name = NameOf(param);
  CheckImage({name, DecryptImage(bytes, name), false});
}

void LoadDll::LoadLocalMainComplete(const std::any& retVal, const std::any& param) {
  const auto bytes = VardelEngine::LoadedValue::Bytes(retVal);
  if (!bytes) return;
  const std::string name = NameOf(param);
  CheckImage({name, DecryptImage(bytes, name), true});
}

void LoadDll::CheckImage(PendingImage pending) {
  if (!ModuleImageCheck::Enabled()) {
    UseImage(pending);
    return;
  }
  const std::string signature = pending.name + ModuleImageCheck::kSignatureSuffix;
  InterSource::NetLoadData::_instance().LoadDllBytes(signature,
                                                     VardelEngine::LoadCallback(this, &LoadDll::LoadSignatureComplete),
                                                     std::make_shared<const PendingImage>(std::move(pending)));
}

void LoadDll::LoadSignatureComplete(const std::any& retVal, const std::any& param) {
  const auto signature = VardelEngine::LoadedValue::Bytes(retVal);
  const auto* pending = std::any_cast<std::shared_ptr<const PendingImage>>(&param);
  if (!signature || !pending || !*pending) return;
  const std::string why = ModuleImageCheck::Verify((*pending)->image, *signature);
  if (!why.empty()) throw std::runtime_error("image " + (*pending)->name + " not loaded: " + why);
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
  if (!platform::ModuleLoader::LoadFromBytes(pending.image, pending.name, &error)) throw std::runtime_error(error);
  InterSource::NetLoadData::_instance().LoadPanelAsset(InterSource::NetLoadData::ab_dir + "projectroot.assetbundle",
                                                       VardelEngine::LoadCallback(this, &LoadDll::LoadPanelComplete),
                                                       kRootTemplate, std::nullopt, false);
}

void LoadDll::LoadPanelComplete(const std::any& retValue, const std::any& /*param*/) {
  if (auto root = VardelEngine::LoadedValue::As<platform::Template>(retValue)) root->Instantiate();
}
