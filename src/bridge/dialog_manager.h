// DialogManager: native message and confirmation boxes, shown by the static
// methods of com.zad.android.DialogManager. Each button gets its own
// DialogListener; the one the player picks runs its callback on the main
// thread, through a task posted to the scheduler.
//
//   Zad::DialogManager::ShowConfirm("Update", "Download 20 MB?", "OK", [] { Download(); },
//                                   "Later", nullptr);
//
// Errors: a failing Java call throws platform::JavaException.
//
// Thread-safety: main thread; listeners are called on Java threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/java/java_proxy.h"

namespace Zad {

class DialogManager {
 public:
  using Callback = std::function<void()>;

  class DialogListener : public platform::JavaProxy {
   public:
    explicit DialogListener(Callback callback)
        : JavaProxy("com.zad.android.DialogListener"), callback(std::move(callback)) {}
    void Invoke(const std::string& method, const std::vector<platform::JavaValue>& args) override;

    const Callback callback;
  };

  static void ShowMessage(const std::string& title, const std::string& message, const std::string& buttonLabel,
                          Callback buttonListener);
  static void ShowConfirm(const std::string& title, const std::string& message, const std::string& confirmLabel,
                          Callback confirmListener, const std::string& cancelLabel, Callback cancelListener);
};

}  // namespace Zad
