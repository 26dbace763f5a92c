// MainCheckFuncHelper: calls load callbacks only while the objects they act
// for still exist.
//
// A callback is due when it is a free function, or its target is not an
// engine object, or its target engine object is not destroyed. The
// parameter is checked the same way: a parameter holding a handle to a
// destroyed engine object (platform::Ref, or std::shared_ptr of an Object)
// stops the call, since the callback would act on a dead object. A load
// whose result is empty never reaches its callback through SafeCallBack.
//
// Thread-safety: main thread only (engine objects are main-thread only).
#pragma once

#include <any>

#include "platform/objects/delegate.h"
#include "platform/system/export.h"

namespace VardelEngine {

// The shape of LoadCallback (retValue, param).
using SafeCallback = platform::Delegate<void(const std::any& retValue, const std::any& param)>;

class VARDEL_API MainCheckFuncHelper {
 public:
  static bool ShouldCallbackBeCalled(const SafeCallback& callback);
  static bool ShouldParamNotBeDestroyed(const std::any& param);
  static void SafeCallBack(const SafeCallback& callback, const std::any& retVal, const std::any& param);
};

}  // namespace VardelEngine
