// The launcher's modal message: MainTipManager opens a new dialog from the
// built-in template "tippanel" for every MainTipParam, under the launcher UI
// canvas, newest on top. Default texts come from the preload configuration
// texts, so a dialog can be shown before any content is downloaded.
//
//   MainTipParam param;
//   param.isOneButton = true;
//   param.Text = LauncherHooks::Text("Network_Error");
//   param.MCallBack = [] { Retry(); };
//   MainTipManager::GetInstance()->OpenTip(param);
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/objects/player_service.h"
#include "platform/system/export.h"

namespace platform {
class GameObject;
class Template;
}  // namespace platform

namespace VardelEngine {

struct MainTipParam;

// The running player's service: its cached template goes with the player.
class VARDEL_API MainTipManager : public platform::PlayerService {
 public:
  using ButtonClick = std::function<void()>;
  using GouClick = std::function<void(bool gou)>;

  // The running player's manager, made on first use. Throws std::logic_error
  // when no player runs.
  static MainTipManager* GetInstance();

  // Opens a new dialog for `param`; returns it, or null when none could be
  // made (the failure is logged and no callback of `param` runs).
  platform::GameObject* OpenTip(const MainTipParam& param);

  std::shared_ptr<platform::Template> tippanelTemplate;
};

struct VARDEL_API MainTipParam {
  MainTipParam();

  std::int32_t Width = 640;
  std::int32_t Height = 360;
  bool isSystemTip = false;
  std::int32_t TextFontSize = 22;
  std::string Title;
  std::string Text;
  std::int32_t LBtnIconType = 0;
  std::string LButtonFont;
  std::string RButtonFont;
  std::string MButtonFont;
  bool isOneButton = false;
  MainTipManager::GouClick GCallBack;
  MainTipManager::ButtonClick LCallBack;
  MainTipManager::ButtonClick RCallBack;
  MainTipManager::ButtonClick MCallBack;
  MainTipManager::ButtonClick XXCallBack;
};

}  // namespace VardelEngine
