#include "platform/objects/component.h"

#include <typeinfo>

#include "platform/objects/component_registry.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/main_thread.h"

namespace platform {

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

void Component::set_enabled(bool enabled) {
  VARDEL_MAIN_THREAD_ONLY();
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (gameObject_ && gameObject_->activeInHierarchy() && awoken_) {
    Player::Current()->SetComponentActive(this, enabled);
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  VARDEL_MAIN_THREAD_ONLY();
  if (!activeAndEnabled_ || IsDestroyed()) return RoutineHandle();
  return Player::Current()->routines().Start(this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
  if (handle.state() && handle.state()->owner == this) Player::Current()->routines().Stop(handle.state());
}

void Component::StopAllRoutines() {
  if (routines_.empty()) return;
  auto running = routines_;
  for (auto& state : running) Player::Current()->routines().Stop(state);
}

std::string Component::TypeName() const {
  std::string registered = ComponentRegistry::NameOf(typeid(*this));
  return registered.empty() ? typeid(*this).name() : registered;
}

}  // namespace platform
