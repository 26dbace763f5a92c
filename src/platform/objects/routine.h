// Frame-stepped routines (C++20 coroutines) with enumerator semantics.
//
//   platform::Routine Blink(Light* light) {
//     for (;;) {
//       light->Toggle();
//       co_yield platform::WaitForSeconds{0.5f};   // scaled time
//     }
//   }
//   component->StartRoutine(Blink(light));
//
// A routine yields nothing (`co_yield nullptr`: resume next frame), a wait
// object, another routine (wait for its end), a started routine's handle, an
// async operation (wait until done), or any other value (resume next frame; the
// value stays readable through Current()). Nothing runs before the first
// MoveNext(). An exception thrown inside propagates out of MoveNext().
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/system/export.h"

namespace platform {

// Waits in scaled game time (affected by Time::timeScale).
struct VARDEL_API WaitForSeconds {
  float seconds = 0;
};

// Waits in real time since start, unaffected by the time scale.
struct VARDEL_API WaitForSecondsRealtime {
  float seconds = 0;
};

// An operation that completes on its own (HTTP request, bundle load, asset
// load). A routine that yields a std::shared_ptr<AsyncOperation> resumes in the
// first routine step after isDone() turns true.
class VARDEL_API AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const = 0;
  virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};

template <class T>
struct IsAsyncOperationPointer : std::false_type {};
template <class T>
struct IsAsyncOperationPointer<std::shared_ptr<T>> : std::is_base_of<AsyncOperation, T> {};

class VARDEL_API Routine {
 public:
  struct promise_type {
    // Not an aggregate: a member routine's arguments must not initialise it.
    promise_type() noexcept {}
    std::any current;
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    template <class U>
    std::suspend_always yield_value(U&& value) {
      using Value = std::remove_cvref_t<U>;
      if constexpr (IsAsyncOperationPointer<Value>::value) {
        // Any request or load handle waits as the operation it is.
        current = std::shared_ptr<AsyncOperation>(std::forward<U>(value));
      } else {
        current = std::forward<U>(value);
      }
      return {};
    }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
  };

  Routine() = default;

  // Runs the routine to its next yield. Returns false once it has finished;
  // rethrows an exception that escaped the routine's body.
  bool MoveNext();
  // The value of the last yield; empty before the first step and after the end.
  const std::any& Current() const;
  bool Done() const;
  bool Valid() const { return frame_ != nullptr; }

 private:
  using Handle = std::coroutine_handle<promise_type>;
  struct Frame {
    explicit Frame(Handle h) : handle(h) {}
    ~Frame() {
      if (handle) handle.destroy();
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    Handle handle;
  };
  explicit Routine(Handle handle) : frame_(std::make_shared<Frame>(handle)) {}

  // Shared so that a routine can travel inside std::any when it is yielded.
  std::shared_ptr<Frame> frame_;
};

class RoutineState;

// A routine started on a component; yield it to wait until it ends.
class VARDEL_API RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}
  bool Finished() const;
  bool Valid() const { return state_ != nullptr; }
  const std::shared_ptr<RoutineState>& state() const { return state_; }
  friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<RoutineState> state_;
};

}  // namespace platform
