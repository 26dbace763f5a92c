// SceneObjectExpand: active-flag edits on a scene object. Each does nothing
// for none or a destroyed object; "active" is the object's own flag.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/objects/game_object.h"
#include "platform/objects/object.h"
#include "platform/system/export.h"

namespace VardelEngine::VokUtil {

VARDEL_API void VokHide(const platform::Ref<platform::GameObject>& obj);
VARDEL_API void VokShow(const platform::Ref<platform::GameObject>& obj);
// Deactivates then activates, so both the disable and the enable steps run.
VARDEL_API void VokHideShow(const platform::Ref<platform::GameObject>& obj);
VARDEL_API void VokSwitchActive(const platform::Ref<platform::GameObject>& obj);

}  // namespace VardelEngine::VokUtil
