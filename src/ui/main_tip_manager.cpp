/*
 * Turns a MainTipParam into a dialog on screen. The param's constructor fills in captions that the
 * caller may override, and GetInstance finds the player's manager. OpenTip then clones the
 * template under the launcher canvas and lets the clone's MainCommTipData apply the param.
 */
#include "ui/main_tip_manager.h"

#include <stdexcept>

#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/objects/template.h"
#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"
#include "ui/launcher_hooks.h"
#include "ui/launcher_resources.h"
#include "ui/main_comm_tip_data.h"

namespace VardelEngine {

MainTipParam::MainTipParam()
    : Title(LauncherHooks::Text("Title_Tip")),
      LButtonFont(LauncherHooks::Text("Cancel")),
      RButtonFont(LauncherHooks::Text("Sure")),
      MButtonFont(LauncherHooks::Text("CommonTips_C_T_D_11302")) {
  VARDEL_MAIN_THREAD_ONLY();
}

MainTipManager* MainTipManager::GetInstance() {
  VARDEL_MAIN_THREAD_ONLY();
  platform::Player* player = platform::Player::Current();
  if (!player) throw std::logic_error("MainTipManager: no player runs");
  return &player->Service<MainTipManager>();
}

platform::GameObject* MainTipManager::OpenTip(const MainTipParam& param) {
  // A failed load leaves the member null, so the next OpenTip tries to load the template again.
  if (!tippanelTemplate) tippanelTemplate = LauncherResources::LoadTemplate("tippanel");
  if (!tippanelTemplate) {
    platform::Debug::LogError("MainTipManager OpenTip tippanel template is missing!");
    return nullptr;
  }
  platform::GameObject* instance = tippanelTemplate->Instantiate(LauncherHooks::LauncherCanvas());
  if (!instance) return nullptr;
  instance->transform()->localPosition = {0, 0, 0};
  auto* data = instance->GetComponent<MainCommTipData>();
  if (!data) {
    platform::Debug::LogError("MainTipManager OpenTip MainCommTipData is null!");
    // Without its data component the clone cannot take the param, so it is removed instead of
    // staying on the canvas unfilled.
    platform::Destroy(instance);
    return nullptr;
  }
  data->Init(param);
  return instance;
}

}  // namespace VardelEngine
