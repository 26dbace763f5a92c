// MsgModule: a component that owns a message queue and an event system, and
// delivers every queued message once per frame on the main thread.
//
//   MsgModule* module = MsgModule::Create("Ui");
//   module->AddListener(MsgId{100238}, MsgAction::Lambda([](const std::any& p) { ... }, owner));
//   module->SendMsg(MsgId{100238}, std::string("tip"));   // delivered next frame
//   module->SendMsg(MsgId{100238}, std::any{}, true);     // delivered now
//
// Delivery takes the front message under the queue lock, releases it and then
// runs the listeners, until the queue is empty; messages queued by listeners
// are delivered in the same frame. InsertMsg puts a message before all waiting
// ones. Listener rules are EventSystem's.
//
// Thread-safety: SendMsg(id, param, false), InsertMsg, ClearMsg and
// isMsgQueueEmpty may be called from any thread (one lock guards the queue).
// Listener changes, immediate sends and delivery belong to the main thread; an
// immediate send from another thread runs the listeners on that thread.
#pragma once

#include <any>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/event_system.h"
#include "core/msg_id.h"
#include "platform/objects/component.h"
#include "platform/system/export.h"
#include "platform/system/thread_annotations.h"

namespace VardelEngine {

using MsgAction = platform::Delegate<void(const std::any&)>;

class VARDEL_API MsgModule : public platform::Component {
 public:
  struct Message {
    MsgId id;
    std::any param;
  };

  // A new scene object (named `name` when given) carrying a new module.
  static MsgModule* Create(const std::optional<std::string>& name = std::nullopt);
  // Destroys the module's scene object, and with it the module.
  static void Destroy(MsgModule* msgModule);

  void AddListener(const MsgId& id, MsgAction action);
  void RemoveListener(const MsgId& id, MsgAction action);

  void SendMsg(const MsgId& id, std::any param, bool executeRightNow = false);
  void InsertMsg(const MsgId& id, std::any param);
  void ProcessOneMsg();
  bool isMsgQueueEmpty();
  void ClearMsg();
  void ClearListener();
  void Clear();

  void Update() override;
  void OnDestroy() override;

 private:
  // Takes the front message under the lock and delivers it after releasing
  // the lock; false when the queue was empty (one lock per message).
  bool DeliverFront();

  platform::Mutex queueLock_;
  std::deque<Message> msgQueue GUARDED_BY(queueLock_);
  // Shared so that a delivery in progress keeps its event system alive when a
  // listener calls ClearListener().
  std::shared_ptr<EventSystem<MsgId>> eventSystem = std::make_shared<EventSystem<MsgId>>();
};

}  // namespace VardelEngine
