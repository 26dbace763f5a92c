// DialogManager: native message and confirmation boxes, shown by the static
// methods of com.zad.android.DialogManager. Each button gets its own
// DialogListener; the one the player picks runs its callback on the main
// thread, through a task posted to the scheduler.
//
// Without a JVM (the desktop back end) nobody would show the boxes: the
// desktop answers hand them to the player's DesktopFrontEnd, which it registers
// to show them as its own dialogs; a pressed button calls onPick() on its
// listener, as the Java side does.
//
//   Zad::DialogManager::ShowConfirm("Update", "Download 20 MB?", "OK", [] { Download(); },
//                                   "Later", nullptr);
//
// Errors: a failing Java call throws platform::JavaException.
//
// Thread-safety: main thread; listeners are called on Java threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/java/java_proxy.h"
#include "platform/objects/player_service.h"
#include "platform/system/export.h"

namespace Zad {

class VARDEL_API DialogManager {
 public:
  using Callback = std::function<void()>;

  class DialogListener : public platform::JavaProxy {
   public:
    explicit DialogListener(Callback callback)
        : JavaProxy("com.zad.android.DialogListener"), callback(std::move(callback)) {}
    void Invoke(const std::string& method, const std::vector<platform::JavaValue>& args) override;

    const Callback callback;
  };

  // One box for the desktop front end: one button (a message) or two (a
  // confirmation: confirm and cancel). Each button's listener is the one
  // the Java side would have been given.
  struct DesktopDialog {
    std::string title;
    std::string message;
    std::string confirmLabel;
    std::shared_ptr<platform::JavaProxy> confirm;
    std::string cancelLabel;                      // confirmations only
    std::shared_ptr<platform::JavaProxy> cancel;  // null for a message
  };
  // The running player's way to show such a box, registered by the player
  // (NativeDialogs) and dropped with it.
  struct DesktopFrontEnd : platform::PlayerService {
    std::function<void(const DesktopDialog&)> show;
  };

  static void ShowMessage(const std::string& title, const std::string& message, const std::string& buttonLabel,
                          Callback buttonListener);
  static void ShowConfirm(const std::string& title, const std::string& message, const std::string& confirmLabel,
                          Callback confirmListener, const std::string& cancelLabel, Callback cancelListener);
};

}  // namespace Zad
