#include "core/msg_module.h"

#include <utility>

#include "platform/objects/game_object.h"

namespace VardelEngine {

MsgModule* MsgModule::Create(const std::optional<std::string>& name) {
  platform::GameObject* object = name ? platform::GameObject::New(*name) : platform::GameObject::New();
  return object->AddComponent<MsgModule>();
}

void MsgModule::Destroy(MsgModule* msgModule) {
  if (msgModule && msgModule->gameObject()) platform::Destroy(msgModule->gameObject());
}

void MsgModule::AddListener(const MsgId& id, MsgAction action) {
  eventSystem->AddListener<const std::any&>(id, std::move(action));
}

void MsgModule::RemoveListener(const MsgId& id, MsgAction action) {
  eventSystem->RemoveListener<const std::any&>(id, std::move(action));
}

void MsgModule::SendMsg(const MsgId& id, std::any param, bool executeRightNow) {
  if (executeRightNow) {
    std::shared_ptr<EventSystem<MsgId>> events = eventSystem;
    events->Trigger<const std::any&>(id, param);
    return;
  }
  platform::MutexLock lock(queueLock_);
  msgQueue.push_back(Message{id, std::move(param)});
}

void MsgModule::InsertMsg(const MsgId& id, std::any param) {
  platform::MutexLock lock(queueLock_);
  // Inserted messages come out in reverse order: inserting A and then B delivers B first.
  msgQueue.push_front(Message{id, std::move(param)});
}

void MsgModule::ProcessOneMsg() { DeliverFront(); }

bool MsgModule::DeliverFront() {
  std::optional<Message> message;
  {
    platform::MutexLock lock(queueLock_);
    if (msgQueue.empty()) return false;
    // The message is moved into a local before the pop destroys its queue element, so its id and
    // parameter stay valid while listeners change the queue.
    message.emplace(std::move(msgQueue.front()));
    msgQueue.pop_front();
  }
  std::shared_ptr<EventSystem<MsgId>> events = eventSystem;
  events->Trigger<const std::any&>(message->id, message->param);
  return true;
}

bool MsgModule::isMsgQueueEmpty() {
  platform::MutexLock lock(queueLock_);
  // The answer may be out of date on return, since another thread can queue a message once the
  // lock is released.
  return msgQueue.empty();
}

void MsgModule::ClearMsg() {
  platform::MutexLock lock(queueLock_);
  msgQueue.clear();
}

void MsgModule::ClearListener() { eventSystem = std::make_shared<EventSystem<MsgId>>(); }

void MsgModule::Clear() {
  ClearMsg();
  ClearListener();
}

void MsgModule::Update() {
  while (DeliverFront()) {
  }
}

void MsgModule::OnDestroy() { Clear(); }

}  // namespace VardelEngine
