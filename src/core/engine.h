// The framework's host object: one persistent scene object named
// "VardelEngine" on which the loader and the message module live.
//
//   auto& engine = VardelEngine::Engine::Instance();
//   if (!engine.IsInitialed()) engine.Init();
//   engine.GetHostObject()->AddComponent<MsgModule>();
//
// Reading Instance() never initialises; Init() runs once (a second call logs
// "!!! Engine already Init" and changes nothing). Without a running player
// Init() logs an error and leaves the engine uninitialised.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/game_object.h"

namespace VardelEngine {

class Engine {
 public:
  static Engine& Instance();

  void Init();
  // The host object; null before Init() (and once the object is destroyed).
  platform::GameObject* GetHostObject() const { return the_hostobject.get(); }
  bool IsInitialed() const { return mInitialed; }
  // Forgets the host object, for tests that run one player after another.
  void ResetForTesting();

 private:
  Engine() = default;
  platform::Ref<platform::GameObject> the_hostobject;
  bool mInitialed = false;
};

}  // namespace VardelEngine
