// SceneObjectExpand: active-flag edits on a scene object. Each does nothing
// for none or a destroyed object; "active" is the object's own flag.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/game_object.h"
#include "platform/object.h"

namespace VardelEngine::VokUtil {

void VokHide(const platform::Ref<platform::GameObject>& obj);
void VokShow(const platform::Ref<platform::GameObject>& obj);
// Deactivates then activates, so both the disable and the enable steps run.
void VokHideShow(const platform::Ref<platform::GameObject>& obj);
void VokSwitchActive(const platform::Ref<platform::GameObject>& obj);

}  // namespace VardelEngine::VokUtil
