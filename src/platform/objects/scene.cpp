/*
 * Looks up live objects in the scene's flat object list, skipping destroyed entries. A plain name
 * matches an object at any depth, while a path picks its root by name and then descends through
 * transforms.
 */
#include "platform/objects/scene.h"

namespace platform {

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& object : objects_) {
    if (!object->IsDestroyed() && !object->transform()->parent()) roots.push_back(object.get());
  }
  return roots;
}

GameObject* Scene::Find(std::string_view nameOrPath) const {
  if (!nameOrPath.empty() && nameOrPath.front() == '/') nameOrPath.remove_prefix(1);
  const auto slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    for (const auto& object : objects_) {
      if (!object->IsDestroyed() && object->name() == nameOrPath) return object.get();
    }
    return nullptr;
  }
  // "/Canvas/Panel/Title" gives the root name "Canvas" and leaves "Panel/Title" for the transform
  // search.
  const std::string_view rootName = nameOrPath.substr(0, slash);
  for (GameObject* root : GetRootGameObjects()) {
    if (root->name() != rootName) continue;
    // Roots may share a name, so a failed descent moves on to the next root.
    if (Transform* found = root->transform()->Find(nameOrPath.substr(slash + 1))) return found->gameObject();
  }
  return nullptr;
}

}  // namespace platform
