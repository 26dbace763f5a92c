#include "platform/objects/game_object.h"

#include "platform/objects/component_registry.h"
#include "platform/objects/player.h"
#include "platform/objects/scene.h"
#include "platform/system/main_thread.h"

namespace platform {

GameObject* GameObject::New(std::string name) {
  VARDEL_MAIN_THREAD_ONLY();
  Player* player = Player::Current();
  auto object = std::make_shared<GameObject>();
  object->set_name(std::move(name));
  object->scene_ = &player->scene();
  GameObject* raw = object.get();
  player->scene().objects_.push_back(std::move(object));
  auto transform = std::make_shared<Transform>();
  raw->transform_ = transform.get();
  raw->Attach(std::move(transform));
  return raw;
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  VARDEL_MAIN_THREAD_ONLY();
  Player* player = Player::Current();
  return player ? player->scene().Find(nameOrPath) : nullptr;
}

void GameObject::Attach(std::shared_ptr<Component> component) {
  Component* raw = component.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(component));
  Player::Current()->RegisterComponent(raw);
}

Component* GameObject::AddComponentByName(std::string_view typeName) {
  auto component = ComponentRegistry::Create(typeName);
  if (!component) return nullptr;
  Component* raw = component.get();
  Attach(std::move(component));
  return raw;
}

void GameObject::SetActive(bool active) {
  VARDEL_MAIN_THREAD_ONLY();
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy();
}

void GameObject::UpdateActiveInHierarchy() {
  Transform* parent = transform_->parent();
  const bool now = activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  ActivateComponents(now);
  // Children copy, as a step may re-parent.
  auto children = transform_->children();
  for (Transform* child : children) child->gameObject()->UpdateActiveInHierarchy();
}

void GameObject::ActivateComponents(bool active) {
  Player* player = Player::Current();
  // By index: a step may add components.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* component = components_[i].get();
    if (component->IsDestroyed()) continue;
    player->SetComponentActive(component, active);
    if (active != activeInHierarchy_) return;  // a step toggled the object again
  }
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  object->transform()->root()->gameObject()->dontDestroyOnLoad_ = true;
}

void Destroy(Object* object) {
  if (object && Player::Current()) Player::Current()->QueueDestroy(object);
}

void DestroyImmediate(Object* object) {
  if (object && Player::Current()) Player::Current()->DestroyNow(object);
}

}  // namespace platform
