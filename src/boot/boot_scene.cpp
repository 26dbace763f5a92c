#include "boot/boot_scene.h"

#include "boot/game_config_manager.h"
#include "boot/load_dll.h"
#include "platform/objects/game_object.h"
#include "platform/objects/template.h"
#include "platform/system/console_log.h"
#include "ui/launcher_resources.h"

LoadDll* BuildBootScene() {
  GameConfigManager::_instance();
  auto ui = VardelEngine::LauncherResources::LoadTemplate("LauncherUI");
  auto panel = VardelEngine::LauncherResources::LoadTemplate("UpdateLoadingPanel");
  // Both templates are tested before either is instantiated, so a failure leaves no canvas behind.
  if (!ui || !panel) {
    platform::Debug::LogError("BuildBootScene: the launcher resources are missing; the boot cannot start");
    return nullptr;
  }
  platform::GameObject* canvas = ui->Instantiate();
  platform::GameObject* loading = panel->Instantiate(canvas->transform());
  loading->SetActive(false);

  // Created inactive so that the scene references are set before its creation step.
  platform::GameObject* object = platform::GameObject::New("LoadDll");
  object->SetActive(false);
  auto* boot = object->AddComponent<LoadDll>();
  boot->UpdateLaucherUICanvas = canvas->transform();
  boot->updateLoadingPanel = loading;
  boot->UICamera = canvas->GetComponentInChildren<platform::Camera>();
  object->SetActive(true);
  return boot;
}
