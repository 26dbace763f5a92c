// EventSystem<EventId>: listeners by event id, each a platform::Delegate
// taking one parameter of a type chosen per id.
//
//   EventSystem<std::string> events;
//   events.AddListener<int>("hp", platform::Delegate<void(int)>(bar, &Bar::OnHp));
//   events.Trigger<int>("hp", 42);
//   events.RemoveListener<int>("hp", platform::Delegate<void(int)>(bar, &Bar::OnHp));
//
// Delivery calls the listeners registered when it starts, in registration
// order. A listener that throws is reported through LogOut and the next one
// runs; a listener whose target engine object is destroyed is skipped and
// dropped when the delivery ends. Removals asked for while an id is being
// delivered wait until the outermost delivery of that id ends, so a walk never
// sees its list shrink, also when a listener triggers its own id again.
//
// AddListener with a callback type other than the id's first listener's
// throws EventSystemError ("Add event failed, ..."); a listener whose type does
// not take T ends Trigger<T> with EventSystemError ("wrong paramter, ...").
//
// Thread-safety: none; an instance belongs to the thread that uses it.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "core/failure_text.h"
#include "core/to_text.h"
#include "platform/objects/delegate.h"
#include "platform/objects/player.h"
#include "platform/objects/player_service.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API EventSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace event_detail {

template <class T>
std::string IdText(const T& id) {
  if constexpr (requires { ToText(id); }) {
    return ToText(id);
  } else if constexpr (std::is_enum_v<T>) {
    return ToText(static_cast<std::underlying_type_t<T>>(id));
  } else {
    return TypeDisplayName(typeid(T));
  }
}

template <class... Ts>
std::string IdText(const std::variant<Ts...>& id) {
  return std::visit([](const auto& value) { return IdText(value); }, id);
}

// One registered callback with its exact type erased.
class VARDEL_API Listener {
 public:
  virtual ~Listener() = default;
  virtual const std::type_info& Type() const = 0;
  virtual bool Equals(const Listener& other) const = 0;
  virtual bool IsTargetDestroyed() const = 0;
};

template <class T>
class VARDEL_API TypedListener final : public Listener {
 public:
  explicit TypedListener(platform::Delegate<void(T)> action) : action(std::move(action)) {}
  const std::type_info& Type() const override { return typeid(platform::Delegate<void(T)>); }
  bool Equals(const Listener& other) const override {
    const auto* typed = dynamic_cast<const TypedListener*>(&other);
    return typed && typed->action == action;
  }
  bool IsTargetDestroyed() const override { return action.IsTargetDestroyed(); }
  platform::Delegate<void(T)> action;
};

}  // namespace event_detail

template <class EventId>
class VARDEL_API EventSystem {
 public:
  using ListenerPtr = std::shared_ptr<event_detail::Listener>;

  // Where delivery failures of this id type go, one per running player;
  // none (the default) means LoggerHelper2.Error.
  struct Logger : platform::PlayerService {
    std::function<void(const std::string&)> write;
  };
  // The running player's logger slot, made on first use; null without a player.
  static Logger* logger();

  static void LogOut(const std::string& str);

  template <class T>
  void AddListener(const EventId& eventId, platform::Delegate<void(T)> action) {
    auto entry = std::make_shared<event_detail::TypedListener<T>>(std::move(action));
    auto found = _newEventDictionary.find(eventId);
    if (found == _newEventDictionary.end() || found->second.listeners.empty()) {
      auto& listeners = _newEventDictionary[eventId].listeners;
      listeners.reserve(1);
      listeners.push_back(std::move(entry));
      return;
    }
    const event_detail::Listener& first = *found->second.listeners.front();
    if (first.Type() != entry->Type()) {
      throw EventSystemError(fmt::format("Add event failed, Event is {0}. Type is {1}, Type added is {2}.",
                                         event_detail::IdText(eventId), ShortTypeName(first.Type()),
                                         ShortTypeName(entry->Type())));
    }
    found->second.listeners.push_back(std::move(entry));
  }

  template <class T>
  void RemoveListener(const EventId& eventId, platform::Delegate<void(T)> action) {
    _removeDictionary[eventId].push_back(std::make_shared<event_detail::TypedListener<T>>(std::move(action)));
    DoRemove(eventId);
  }

  void DoRemove(const EventId& type) {
    auto listeners = _newEventDictionary.find(type);
    if (listeners != _newEventDictionary.end() && listeners->second.triggering > 0) return;
    auto pending = _removeDictionary.find(type);
    if (pending == _removeDictionary.end()) return;
    if (listeners != _newEventDictionary.end()) {
      auto& list = listeners->second.listeners;
      for (const ListenerPtr& removal : pending->second) {
        for (auto it = list.begin(); it != list.end(); ++it) {
          if ((*it)->Equals(*removal)) {
            list.erase(it);
            break;
          }
        }
      }
      if (list.empty()) _newEventDictionary.erase(listeners);
    }
    _removeDictionary.erase(pending);
  }

  template <class T>
  void Trigger(const EventId& eventId, T param) {
    auto found = _newEventDictionary.find(eventId);
    if (found == _newEventDictionary.end()) {
      DoRemove(eventId);
      return;
    }
    std::vector<ListenerPtr> dead;
    {
      // The node stays while the id is marked (removals wait), but the vector
      // may grow and move when a listener adds one, so index it afresh.
      Entry& node = found->second;
      DeliveryMark mark(node);
      const std::size_t count = node.listeners.size();
      for (std::size_t i = 0; i < count; ++i) {
        ListenerPtr entry = node.listeners[i];
        if (entry->Type() != typeid(platform::Delegate<void(T)>)) {
          throw EventSystemError("wrong paramter, the type should be" + TypeDisplayName(entry->Type()));
        }
        auto* typed = static_cast<event_detail::TypedListener<T>*>(entry.get());
        if (typed->IsTargetDestroyed()) {
          dead.push_back(std::move(entry));
          continue;
        }
        try {
          typed->action(param);
        } catch (...) {
          const std::exception_ptr failure = std::current_exception();
          LogOut(FailureMessage(failure) + "\n" + FailureStack(failure));
        }
      }
    }
    if (!dead.empty()) {
      auto& pending = _removeDictionary[eventId];
      pending.insert(pending.end(), dead.begin(), dead.end());
    }
    DoRemove(eventId);
  }

  // Number of listeners of the id; for diagnostics and tests.
  std::size_t ListenerCount(const EventId& eventId) const {
    auto found = _newEventDictionary.find(eventId);
    return found == _newEventDictionary.end() ? 0 : found->second.listeners.size();
  }

 private:
  struct Entry {
    std::vector<ListenerPtr> listeners;
    int triggering = 0;  // nested deliveries of this id in progress
  };

  // Counts nested deliveries of one id, so the mark clears only when the
  // outermost ends (also when it ends with an error).
  class DeliveryMark {
   public:
    explicit DeliveryMark(Entry& entry) : entry_(entry) { ++entry_.triggering; }
    ~DeliveryMark() { --entry_.triggering; }
    DeliveryMark(const DeliveryMark&) = delete;
    DeliveryMark& operator=(const DeliveryMark&) = delete;

   private:
    Entry& entry_;
  };

  // Ids with listeners (an id without any is removed, unless it is being
  // delivered; then its node waits for the delivery to end). The delivering
  // mark lives in the node, which a delivery keeps alive.
  std::map<EventId, Entry> _newEventDictionary;
  std::map<EventId, std::vector<ListenerPtr>> _removeDictionary;
};

VARDEL_API void EventSystemLogOut(const std::string& str);

template <class EventId>
typename EventSystem<EventId>::Logger* EventSystem<EventId>::logger() {
  platform::Player* player = platform::Player::Current();
  return player ? &player->template Service<Logger>() : nullptr;
}

template <class EventId>
void EventSystem<EventId>::LogOut(const std::string& str) {
  platform::Player* player = platform::Player::Current();
  const Logger* hook = player ? player->template FindService<Logger>() : nullptr;
  if (hook && hook->write) {
    hook->write(str);
  } else {
    EventSystemLogOut(str);
  }
}

}  // namespace VardelEngine
