#include "util/main_check_func_helper.h"

#include <memory>

#include "platform/objects/component.h"
#include "platform/objects/game_object.h"
#include "platform/system/main_thread.h"

namespace VardelEngine {
namespace {

template <class T>
bool HoldsDestroyedRef(const std::any& param, bool& known) {
  // The pointer form of any_cast gives null unless the stored type matches exactly, so each handle
  // type needs its own try.
  if (const auto* ref = std::any_cast<platform::Ref<T>>(&param)) {
    known = true;
    return !*ref;
  }
  if (const auto* shared = std::any_cast<std::shared_ptr<T>>(&param)) {
    known = true;
    // A null shared_ptr does not block the call, unlike a Ref that tests false above.
    return *shared && (*shared)->IsDestroyed();
  }
  return false;
}

}  // namespace

bool MainCheckFuncHelper::ShouldCallbackBeCalled(const SafeCallback& callback) {
  VARDEL_MAIN_THREAD_ONLY();
  return !callback.HasTarget() || !callback.IsTargetDestroyed();
}

bool MainCheckFuncHelper::ShouldParamNotBeDestroyed(const std::any& param) {
  VARDEL_MAIN_THREAD_ONLY();
  if (!param.has_value()) return true;
  bool known = false;
  if (HoldsDestroyedRef<platform::Object>(param, known)) return false;
  if (HoldsDestroyedRef<platform::GameObject>(param, known)) return false;
  if (HoldsDestroyedRef<platform::Component>(param, known)) return false;
  return true;
}

void MainCheckFuncHelper::SafeCallBack(const SafeCallback& callback, const std::any& retVal, const std::any& param) {
  VARDEL_MAIN_THREAD_ONLY();
  if (!callback || !retVal.has_value()) return;
  if (!ShouldCallbackBeCalled(callback) || !ShouldParamNotBeDestroyed(param)) return;
  callback(retVal, param);
}

}  // namespace VardelEngine
