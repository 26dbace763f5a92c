// A scene object: a name, active flags, a transform and components.
//
//   auto* go = platform::GameObject::New("Panel");
//   auto* label = go->AddComponent<Label>();
//   go->SetActive(false);
//
// The active scene owns every game object. `activeSelf` is the object's own
// flag; `activeInHierarchy` is true when it and all its parents are active.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/transform.h"
#include "platform/system/export.h"

namespace platform {

class Scene;

class VARDEL_API GameObject : public Object {
 public:
  // Creates an active object at the root of the active scene.
  static GameObject* New(std::string name = "GameObject");
  // First object in the active scene with this name; a name with '/' is a path
  // from a root object ("/Canvas/Panel" or "Canvas/Panel").
  static GameObject* Find(std::string_view nameOrPath);

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  template <class T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_shared<T>();
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  // Adds a component of a type registered by name; null for an unknown name.
  Component* AddComponentByName(std::string_view typeName);

  template <class T>
  T* GetComponent() const {
    for (const auto& component : components_) {
      if (component->IsDestroyed()) continue;
      if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* own = GetComponent<T>()) return own;
    for (Transform* child : transform_->children()) {
      if (auto* found = child->gameObject()->GetComponentInChildren<T>()) return found;
    }
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }

  GameObject() = default;

 private:
  friend class Scene;
  friend class Player;
  friend class Transform;
  friend void DontDestroyOnLoad(GameObject*);

  void Attach(std::shared_ptr<Component> component);
  void UpdateActiveInHierarchy();
  void ActivateComponents(bool active);

  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool dontDestroyOnLoad_ = false;
  std::vector<std::shared_ptr<Component>> components_;
};

// Keeps the object (a root object, or the root of the given one) when another
// scene loads.
VARDEL_API void DontDestroyOnLoad(GameObject* object);

// Destroys the object (or component) at the end of the current frame.
VARDEL_API void Destroy(Object* object);
// Destroys it now.
VARDEL_API void DestroyImmediate(Object* object);

}  // namespace platform
