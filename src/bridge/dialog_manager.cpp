/*
 * Native dialogs are opened here and the player's choice is carried back to a C++ callback. Each
 * callback is wrapped in a new DialogListener that travels as an argument of the Java call; when
 * Java reports "onPick", the listener posts a task that runs it.
 */
#include "bridge/dialog_manager.h"

#include <memory>

#include "bridge/java_class_handle.h"
#include "core/logger_helper.h"
#include "core/scheduler.h"

namespace Zad {

namespace {
JavaClassHandle dialogManager("com.zad.android.DialogManager");
}  // namespace

void DialogManager::DialogListener::Invoke(const std::string& method, const std::vector<platform::JavaValue>&) {
  if (method != "onPick") {
    VardelEngine::LoggerHelper::Warning("DialogListener: no such notification " + method);
    return;
  }
  // The callback is fixed at construction, so copying it here is safe on any thread.
  Scheduler::PostTask([callback = callback] {
    // A button may have no action, such as a nullptr cancel callback; calling an empty
    // std::function would throw std::bad_function_call.
    if (callback) callback();
  });
}

void DialogManager::ShowMessage(const std::string& title, const std::string& message, const std::string& buttonLabel,
                                Callback buttonListener) {
  dialogManager.Get().CallStatic("showMessage", title, message, buttonLabel,
                                 std::make_shared<DialogListener>(std::move(buttonListener)));
}

void DialogManager::ShowConfirm(const std::string& title, const std::string& message, const std::string& confirmLabel,
                                Callback confirmListener, const std::string& cancelLabel, Callback cancelListener) {
  // Each label is directly followed by its own listener, the confirm pair before the cancel pair;
  // swapping them would run the wrong callback.
  dialogManager.Get().CallStatic("showConfirm", title, message, confirmLabel,
                                 std::make_shared<DialogListener>(std::move(confirmListener)), cancelLabel,
                                 std::make_shared<DialogListener>(std::move(cancelListener)));
}

}  // namespace Zad
