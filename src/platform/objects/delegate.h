// A comparable callable that knows its target.
//
//   Delegate<void(int)> a(panel, &Panel::OnValue);   // member: target = panel
//   Delegate<void(int)> b(&FreeHandler);             // free function: no target
//   auto c = Delegate<void(int)>::Lambda([](int) {}, owner);  // closure bound to owner
//   a == Delegate<void(int)>(panel, &Panel::OnValue);  // same method, same target
//   a.IsTargetDestroyed();  // true once `panel` (an engine Object) is destroyed
//
// Two delegates are equal when they call the same method (or free function) on
// the same target; copies of one closure are equal to each other and to
// nothing else. `MulticastDelegate` is an ordered list of delegates.
//
// Thread-safety: none; a delegate is a value.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/objects/object.h"
#include "platform/system/export.h"

namespace platform {

namespace detail {
// One counter for the library and every module: ids compare across them.
VARDEL_API inline std::uint64_t NextClosureId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}
}  // namespace detail

template <class Signature>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
 public:
  Delegate() = default;
  Delegate(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)

  Delegate(R (*function)(Args...)) : call_(function), type_(typeid(void)) {  // NOLINT(google-explicit-constructor)
    if (function) StoreIdentity(function);
  }

  template <class T, class Method>
  requires std::is_member_function_pointer_v<Method> Delegate(T* target, Method method) : type_(typeid(T)) {
    if (!target) return;
    call_ = [target, method](Args... args) -> R { return (target->*method)(std::forward<Args>(args)...); };
    target_ = static_cast<const void*>(target);
    if constexpr (std::is_base_of_v<Object, T>) {
      object_ = Ref<Object>(static_cast<Object*>(target));
      isObject_ = true;
    }
    StoreIdentity(method);
  }

  // A closure; `target` (optional) is the object it acts for, which makes
  // IsTargetDestroyed() meaningful.
  template <class F, class T = Object>
  static Delegate Lambda(F function, T* target = nullptr) {
    Delegate d;
    d.call_ = std::move(function);
    d.type_ = typeid(F);
    const std::uint64_t id = detail::NextClosureId();
    d.StoreIdentity(id);
    if (target) {
      d.target_ = static_cast<const void*>(target);
      if constexpr (std::is_base_of_v<Object, T>) {
        d.object_ = Ref<Object>(static_cast<Object*>(target));
        d.isObject_ = true;
      }
    }
    return d;
  }

  R operator()(Args... args) const { return call_(std::forward<Args>(args)...); }
  explicit operator bool() const { return static_cast<bool>(call_); }

  // The object the delegate calls into; null for a free function.
  const void* Target() const { return target_; }
  bool HasTarget() const { return target_ != nullptr; }
  // True when the target is an engine object that has been destroyed.
  bool IsTargetDestroyed() const { return isObject_ && !object_; }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    if (!a.call_ || !b.call_) return !a.call_ && !b.call_;
    return a.target_ == b.target_ && a.type_ == b.type_ && a.identitySize_ == b.identitySize_ &&
           std::memcmp(a.identity_.data(), b.identity_.data(), a.identitySize_) == 0;
  }

 private:
  template <class Id>
  void StoreIdentity(const Id& id) {
    static_assert(sizeof(Id) <= sizeof(identity_));
    identity_.fill(0);
    std::memcpy(identity_.data(), &id, sizeof(Id));
    identitySize_ = sizeof(Id);
  }

  std::function<R(Args...)> call_;
  const void* target_ = nullptr;
  Ref<Object> object_;
  bool isObject_ = false;
  std::type_index type_ = typeid(void);
  std::array<unsigned char, 16> identity_{};
  std::size_t identitySize_ = 0;
};

template <class Signature>
class MulticastDelegate;

template <class R, class... Args>
class MulticastDelegate<R(Args...)> {
 public:
  using Entry = Delegate<R(Args...)>;

  void Add(Entry entry) {
    if (entry) entries_.push_back(std::move(entry));
  }
  // Removes the last entry equal to `entry`; returns whether one was found.
  bool Remove(const Entry& entry) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      if (*it == entry) {
        entries_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  MulticastDelegate& operator+=(Entry entry) {
    Add(std::move(entry));
    return *this;
  }
  MulticastDelegate& operator-=(const Entry& entry) {
    Remove(entry);
    return *this;
  }
  // Calls every entry in order over a copy of the list, so entries may add or
  // remove entries while being called.
  void Invoke(Args... args) const {
    auto entries = entries_;
    for (const auto& entry : entries) entry(args...);
  }
  void Clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace platform
