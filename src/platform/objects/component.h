// A behaviour attached to a game object.
//
// Steps, in the order the engine calls them: Awake (once, when the object is
// first active), OnEnable (each time it becomes active and enabled), Start
// (once, before its first Update), Update (every frame while active and
// enabled), OnApplicationPause/OnApplicationQuit (notifications), OnDisable,
// OnDestroy. An exception thrown by a step is logged and does not stop the
// frame. Routines run on a component and end when it is disabled (its object
// deactivated or the component switched off) or destroyed.
//
// Thread-safety: main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/object.h"
#include "platform/objects/routine.h"
#include "platform/system/export.h"

namespace platform {

class GameObject;
class Transform;
class RoutineState;

class VARDEL_API Component : public Object {
 public:
  Component() = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool isActiveAndEnabled() const { return activeAndEnabled_; }

  // Starts a routine on this component and runs it to its first yield.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // The registered type name (see ComponentRegistry), or the C++ type's name.
  virtual std::string TypeName() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class GameObject;
  friend class Player;
  friend class RoutineRunner;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool activeAndEnabled_ = false;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  std::ptrdiff_t updaterIndex_ = -1;
  std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace platform
