#include "core/engine.h"

#include "core/logger_helper.h"
#include "platform/objects/player.h"
#include "platform/system/main_thread.h"

namespace VardelEngine {

Engine& Engine::Instance() {
  VARDEL_MAIN_THREAD_ONLY();
  if (platform::Player* player = platform::Player::Current()) return player->Service<Engine>();
  static Engine* const without_player = new Engine();  // never initialised
  return *without_player;
}

void Engine::Init() {
  if (mInitialed) {
    VokUtil::LoggerHelper2::Error("!!! Engine already Init");
    return;
  }
  // No scene to put the host object in (or this is not the running player's
  // engine); a later Init through Instance() with a player runs.
  platform::Player* player = platform::Player::Current();
  if (!player || player->FindService<Engine>() != this) {
    VokUtil::LoggerHelper2::Error("!!! Engine Init without a running player");
    return;
  }
  platform::GameObject* host = platform::GameObject::New("VardelEngine");
  platform::DontDestroyOnLoad(host);
  the_hostobject = host;
  mInitialed = true;
}

}  // namespace VardelEngine
