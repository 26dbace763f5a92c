/*
 * Connects DialogManager's boxes to the launcher's tip dialogs through the player's
 * DesktopFrontEnd service. Install sets Show as that service's hook and Uninstall clears it. Show
 * copies a box into a MainTipParam and wraps its listeners as button callbacks.
 */
#include "ui/native_dialogs.h"

#include "platform/objects/player.h"
#include "ui/main_tip_manager.h"

namespace VardelEngine::NativeDialogs {
namespace {

MainTipManager::ButtonClick Pick(std::shared_ptr<platform::JavaProxy> listener) {
  return [listener = std::move(listener)] {
    if (listener) listener->Invoke("onPick", {});
  };
}

}  // namespace

void Show(const Zad::DialogManager::DesktopDialog& dialog) {
  MainTipParam param;
  param.Title = dialog.title;
  param.Text = dialog.message;
  // A null cancel listener is what makes a one-button message; a cancel label alone does not add a
  // second button.
  param.isOneButton = dialog.cancel == nullptr;
  // An empty label keeps the record's default caption: no button goes without one.
  auto label = [](std::string& caption, const std::string& given) {
    if (!given.empty()) caption = given;
  };
  if (param.isOneButton) {
    label(param.MButtonFont, dialog.confirmLabel);
    param.MCallBack = Pick(dialog.confirm);
  } else {
    label(param.LButtonFont, dialog.cancelLabel);
    param.LCallBack = Pick(dialog.cancel);
    label(param.RButtonFont, dialog.confirmLabel);
    param.RCallBack = Pick(dialog.confirm);
  }
  MainTipManager::GetInstance()->OpenTip(param);
}

void Install() {
  if (platform::Player* player = platform::Player::Current()) {
    player->Service<Zad::DialogManager::DesktopFrontEnd>().show = &Show;
  }
}

void Uninstall() {
  platform::Player* player = platform::Player::Current();
  // With no player or no such service there is no hook to clear.
  if (auto* frontEnd = player ? player->FindService<Zad::DialogManager::DesktopFrontEnd>() : nullptr) {
    frontEnd->show = nullptr;
  }
}

}  // namespace VardelEngine::NativeDialogs
