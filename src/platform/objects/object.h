// Engine objects and weak handles to them.
//
// Every scene object and component is an `Object` created through
// std::make_shared and owned by the engine (a scene owns its game objects, a
// game object its components). Code outside the engine holds `Ref<T>`: a weak
// handle that tests false once the object is destroyed, the way a destroyed
// engine object compares equal to none.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/system/export.h"

namespace platform {

class VARDEL_API Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  std::uint64_t GetInstanceID() const { return id_; }
  // True once destruction has run (OnDestroy called); the object is about to go.
  bool IsDestroyed() const { return destroyed_; }

 protected:
  explicit Object(std::string name = {});

 private:
  friend class GameObject;
  friend class Player;
  std::string name_;
  std::uint64_t id_;
  bool destroyed_ = false;
  bool destroyPending_ = false;
};

template <class T>
class VARDEL_API Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): reads as "none"
  Ref(T* object) {        // NOLINT(google-explicit-constructor)
    if (object) ptr_ = std::static_pointer_cast<T>(static_cast<Object*>(object)->shared_from_this());
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : ptr_(other.weak()) {}  // NOLINT(google-explicit-constructor)

  // The object, or null once it is destroyed.
  T* get() const {
    auto strong = ptr_.lock();
    return strong && !strong->IsDestroyed() ? strong.get() : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  const std::weak_ptr<T>& weak() const { return ptr_; }

 private:
  std::weak_ptr<T> ptr_;
};

}  // namespace platform
