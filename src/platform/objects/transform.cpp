#include "platform/objects/transform.h"

#include <algorithm>

#include "platform/objects/game_object.h"
#include "platform/system/main_thread.h"

namespace platform {

void Transform::SetParent(Transform* parent) {
  VARDEL_MAIN_THREAD_ONLY();
  if (parent == parent_ || parent == this) return;
  for (Transform* up = parent; up; up = up->parent_) {
    if (up == this) return;  // would make a cycle
  }
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  gameObject()->UpdateActiveInHierarchy();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* child : current->children_) {
      if (!child->gameObject()->IsDestroyed() && child->gameObject()->name() == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return current == this ? nullptr : const_cast<Transform*>(current);
}

Transform* Transform::root() {
  Transform* top = this;
  while (top->parent_) top = top->parent_;
  return top;
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation : localRotation; }

Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale().Scale(localScale) : localScale; }

Vector3 Transform::position() const {
  if (!parent_) return localPosition;
  return parent_->position() + parent_->rotation().Rotate(localPosition.Scale(parent_->lossyScale()));
}

void Transform::set_position(const Vector3& world) {
  if (!parent_) {
    localPosition = world;
    return;
  }
  const Quaternion r = parent_->rotation();
  const Quaternion inverse{-r.x, -r.y, -r.z, r.w};
  const Vector3 local = inverse.Rotate(world - parent_->position());
  const Vector3 s = parent_->lossyScale();
  localPosition = {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

}  // namespace platform
