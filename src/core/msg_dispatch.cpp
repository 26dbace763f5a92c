#include "core/msg_dispatch.h"

#include <utility>

#include "core/engine.h"
#include "core/logger_helper.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/main_thread.h"

namespace VardelEngine {

MsgModule* MsgDispatch::instance() {
  // Without a running player there is no scene to host the module.
  platform::Player* player = platform::Player::Current();
  if (!player) return nullptr;
  using Slot = platform::ComponentSlot<MsgModule>;
  // The slot belongs to the player, so a new player starts without a module. A slot whose
  // component reads null counts as empty too, and control falls through to build a replacement.
  if (const Slot* found = player->FindService<Slot>()) {
    if (MsgModule* existing = found->component.get()) return existing;
  }
  // Creating a component is main-thread work; a worker finding no module
  // gets none rather than racing the scene.
  if (!platform::Application::IsMainThread()) {
    LoggerHelper::Warning("MsgDispatch: no message module yet; message from a worker thread dropped");
    return nullptr;
  }
  Engine& engine = Engine::Instance();
  if (!engine.IsInitialed()) engine.Init();
  platform::GameObject* host = engine.GetHostObject();
  if (!host) return nullptr;
  MsgModule* module = host->AddComponent<MsgModule>();
  // Storing the module in the slot lets the next call find it; without this, each call would add
  // another module to the host.
  player->Service<Slot>().component = module;
  return module;
}

void MsgDispatch::Init() {
  VARDEL_MAIN_THREAD_ONLY();
  instance();
}

void MsgDispatch::AddListener(const MsgId& id, MsgAction action) {
  VARDEL_MAIN_THREAD_ONLY();
  MsgModule* module = instance();
  if (!module) return;
  module->AddListener(NormalizeMsgId(id), std::move(action));
}

void MsgDispatch::RemoveListener(const MsgId& id, MsgAction action) {
  VARDEL_MAIN_THREAD_ONLY();
  MsgModule* module = instance();
  if (!module) return;
  module->RemoveListener(NormalizeMsgId(id), std::move(action));
}

void MsgDispatch::SendMsg(const MsgId& id, std::any param, bool executeRightNow) {
  MsgModule* module = instance();
  if (!module) return;
  module->SendMsg(NormalizeMsgId(id), std::move(param), executeRightNow);
}

void MsgDispatch::InsertMsg(const MsgId& id, std::any param) {
  MsgModule* module = instance();
  if (!module) return;
  module->InsertMsg(NormalizeMsgId(id), std::move(param));
}

void MsgDispatch::Clear() {
  VARDEL_MAIN_THREAD_ONLY();
  if (MsgModule* module = instance()) module->Clear();
}

}  // namespace VardelEngine
