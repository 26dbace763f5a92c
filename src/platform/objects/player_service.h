// Services the running player owns: the framework host object, the loader,
// the message module, the scheduler's lists, the timers. A service is made on
// first use through `Player::Service<T>()` and destroyed with its player,
// after the scene, so a new player starts with fresh services and the static
// accessors of the client layer stay facades over the current player.
//
//   struct Counter : platform::PlayerService { int count = 0; };
//   ++platform::Player::Current()->Service<Counter>().count;
//
// Thread-safety: a service is created on the main thread; `FindService` may
// be called from any thread while the player runs.
#pragma once

#include <cstddef>

#include "platform/objects/object.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API PlayerService {
 public:
  virtual ~PlayerService() = default;
};

// A service that remembers one component (the loader, the message module).
template <class T>
struct VARDEL_API ComponentSlot : PlayerService {
  Ref<T> component;
};

namespace detail {
VARDEL_API std::size_t NextServiceSlot();
}  // namespace detail

// One slot number per service type, the same for every player.
template <class T>
VARDEL_API std::size_t ServiceSlot() {
  static const std::size_t slot = detail::NextServiceSlot();
  return slot;
}

}  // namespace platform
