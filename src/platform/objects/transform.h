// Position, rotation and scale of a game object relative to its parent, and
// the object hierarchy itself.
//
// Thread-safety: main thread only.
#pragma once

#include <string_view>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API Transform : public Component {
 public:
  Transform* parent() const { return parent_; }
  // Re-parents (null: scene root). Keeps local values, as engines do by default
  // for UI; world values follow the new parent.
  void SetParent(Transform* parent);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  // Child by name or by a path of names separated by '/', relative to this one.
  Transform* Find(std::string_view path) const;
  Transform* root();

  Vector3 localPosition{};
  Quaternion localRotation{};
  Vector3 localScale{1, 1, 1};

  Vector3 position() const;
  void set_position(const Vector3& world);
  Quaternion rotation() const;
  Vector3 lossyScale() const;

  std::string TypeName() const override { return "Transform"; }

 private:
  friend class GameObject;
  friend class Player;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace platform
