/*
 * Switches a scene object's own active flag; hiding and showing read the flag first and skip the
 * call when it already has the wanted value.
 */
#include "util/scene_object_expand.h"

namespace VardelEngine::VokUtil {

void VokHide(const platform::Ref<platform::GameObject>& obj) {
  if (obj && obj->activeSelf()) obj->SetActive(false);
}

void VokShow(const platform::Ref<platform::GameObject>& obj) {
  if (obj && !obj->activeSelf()) obj->SetActive(true);
}

void VokHideShow(const platform::Ref<platform::GameObject>& obj) {
  if (!obj) return;
  obj->SetActive(false);
  // The object ends up active even if it was inactive before.
  obj->SetActive(true);
}

void VokSwitchActive(const platform::Ref<platform::GameObject>& obj) {
  if (obj) obj->SetActive(!obj->activeSelf());
}

}  // namespace VardelEngine::VokUtil
