#include "core/engine.h"

#include "core/logger_helper.h"
#include "platform/player.h"

namespace VardelEngine {

Engine& Engine::Instance() {
  static Engine* the_engine = new Engine();  // lives for the whole process
  return *the_engine;
}

void Engine::Init() {
  if (mInitialed) {
    VokUtil::LoggerHelper2::Error("!!! Engine already Init");
    return;
  }
  // No scene to put the host object in; a later Init with a player runs.
  if (!platform::Player::Current()) {
    VokUtil::LoggerHelper2::Error("!!! Engine Init without a running player");
    return;
  }
  platform::GameObject* host = platform::GameObject::New("VardelEngine");
  platform::DontDestroyOnLoad(host);
  the_hostobject = host;
  mInitialed = true;
}

void Engine::ResetForTesting() {
  the_hostobject = nullptr;
  mInitialed = false;
}

}  // namespace VardelEngine
