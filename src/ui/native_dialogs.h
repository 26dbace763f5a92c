// The desktop's native message and confirmation boxes (DialogManager without
// a JVM), shown as the launcher's tip dialogs: the front ends draw them, keys,
// clicks and answer rules press them, and a press calls onPick() on the
// button's listener as the Java side would, so its callback runs on the main
// thread at the scheduler's next step.
//
//   NativeDialogs::Install();    // the player, at start-up
//   NativeDialogs::Uninstall();  // before the player goes
//
// A confirmation shows cancel on the left and confirm on the right; closing
// it cancels. Closing a message presses its one button.
//
// Thread-safety: main thread only.
#pragma once

#include "bridge/dialog_manager.h"
#include "platform/system/export.h"

namespace VardelEngine::NativeDialogs {

VARDEL_API void Install();
VARDEL_API void Uninstall();
// Shows one box now.
VARDEL_API void Show(const Zad::DialogManager::DesktopDialog& dialog);

}  // namespace VardelEngine::NativeDialogs
