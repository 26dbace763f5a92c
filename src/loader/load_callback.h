// LoadCallback: the completion callback of every load. `retValue` is the
// loaded value (a std::shared_ptr payload, or empty on failure) and `param`
// the caller's own value, passed through unchanged. The loader looks at the
// delegate's target before calling (a destroyed target is not called).
#pragma once

#include <any>

#include "platform/objects/delegate.h"

namespace VardelEngine {

using LoadCallback = platform::Delegate<void(const std::any& retValue, const std::any& param)>;

}  // namespace VardelEngine
