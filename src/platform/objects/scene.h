// The scene: every game object that exists, roots first in creation order.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objects/game_object.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  std::vector<GameObject*> GetRootGameObjects() const;
  GameObject* Find(std::string_view nameOrPath) const;
  std::size_t objectCount() const { return objects_.size(); }

 private:
  friend class GameObject;
  friend class Player;
  std::string name_;
  std::vector<std::shared_ptr<GameObject>> objects_;
};

}  // namespace platform
