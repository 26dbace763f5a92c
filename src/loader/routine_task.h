// A routine run on a component that collects a typed result, a failure and a
// cancel request.
//
//   auto task = ComponentExt::StartRoutine<int>(component, CountFiles());
//   co_yield task->routine;          // wait for the end
//   int files = task->Value();       // the last int yielded, or throws
//
// The wrapper advances the wrapped routine one step per engine step, keeps the
// last yielded T and yields every value on, so the engine honours the wrapped
// routine's waits and nested routines. An exception from the wrapped routine
// ends the task and is kept in `e` (not logged); a cancel request takes effect
// at the next step and leaves a RoutineCancelledException in `e`.
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <exception>
#include <memory>

#include "loader/routine_cancelled_exception.h"
#include "platform/objects/component.h"
#include "platform/objects/routine.h"
#include "platform/system/export.h"

namespace VardelEngine {

template <class T>
class VARDEL_API RoutineTask {
 public:
  bool isCancelled = false;
  T returnValue{};
  std::exception_ptr e;
  platform::RoutineHandle routine;

  // The result; throws the stored failure when there is one.
  T Value() const {
    if (e) std::rethrow_exception(e);
    return returnValue;
  }

  // The wrapper routine; keeps `task` alive while it runs.
  static platform::Routine InternalRoutine(std::shared_ptr<RoutineTask> task, platform::Routine wrapped) {
    for (;;) {
      if (task->isCancelled) {
        task->e = std::make_exception_ptr(RoutineCancelledException());
        co_return;
      }
      bool more = false;
      try {
        more = wrapped.MoveNext();
      } catch (...) {
        task->e = std::current_exception();
      }
      if (task->e || !more) co_return;
      const std::any& current = wrapped.Current();
      if (const T* value = std::any_cast<T>(&current)) task->returnValue = *value;
      co_yield current;
    }
  }
};

struct VARDEL_API ComponentExt {
  // Starts `routine` wrapped in a task on `obj`; the task's `routine` field is
  // the engine handle a caller's routine can yield.
  template <class T>
  static std::shared_ptr<RoutineTask<T>> StartRoutine(platform::Component* obj, platform::Routine routine) {
    auto task = std::make_shared<RoutineTask<T>>();
    task->routine = obj->StartRoutine(RoutineTask<T>::InternalRoutine(task, std::move(routine)));
    return task;
  }
};

}  // namespace VardelEngine
