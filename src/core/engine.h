// The framework's host object: one persistent scene object named
// "VardelEngine" on which the loader and the message module live.
//
//   auto& engine = VardelEngine::Engine::Instance();
//   if (!engine.IsInitialed()) engine.Init();
//   engine.GetHostObject()->AddComponent<MsgModule>();
//
// The engine is a service of the running player, so each player has its own
// host object. Reading Instance() never initialises; Init() runs once (a
// second call logs "!!! Engine already Init" and changes nothing). Without a
// running player Instance() answers an engine that never initialises: Init()
// logs an error and leaves it as it is.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/objects/game_object.h"
#include "platform/objects/player_service.h"
#include "platform/system/export.h"

namespace platform {
class Player;
}

namespace VardelEngine {

class VARDEL_API Engine : public platform::PlayerService {
 public:
  static Engine& Instance();

  void Init();
  // The host object; null before Init() (and once the object is destroyed).
  platform::GameObject* GetHostObject() const { return the_hostobject.get(); }
  bool IsInitialed() const { return mInitialed; }

 private:
  friend class platform::Player;
  Engine() = default;

  platform::Ref<platform::GameObject> the_hostobject;
  bool mInitialed = false;
};

}  // namespace VardelEngine
