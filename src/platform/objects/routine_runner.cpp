/*
 * Runs started routines and decides when each one resumes. After every resume, Schedule reads the
 * yielded value and files the state under next-frame work, one of two time heaps, the async list
 * or another routine's waiters. Step collects what has come due and resumes it, which files it
 * again, until Finish detaches the state from its owner and wakes its waiters. A stopped state may
 * linger in these lists, so readers check its finished flag.
 */
#include "platform/objects/routine_runner.h"

#include <typeinfo>

#include "platform/objects/component.h"
#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"

namespace platform {

RoutineHandle RoutineRunner::Start(Component* owner, Routine routine) {
  auto state = std::make_shared<RoutineState>();
  state->routine = std::move(routine);
  state->owner = owner;
  ++running_;
  // Listed with the owner before the first step, so the body can already be stopped through its
  // component.
  owner->routines_.push_back(state);
  // The body runs up to its first yield right here, so the returned handle may already be
  // finished.
  Resume(state);
  return RoutineHandle(state);
}

void RoutineRunner::Stop(const std::shared_ptr<RoutineState>& state) {
  if (!state || state->finished) return;
  // A copy: finishing the child resets state->child, which a reference would alias.
  if (const std::shared_ptr<RoutineState> child = state->child) Stop(child);
  Finish(state);
}

void RoutineRunner::Finish(const std::shared_ptr<RoutineState>& state) {
  if (state->finished) return;
  state->finished = true;
  --running_;
  state->child.reset();
  state->waitingOn.reset();
  if (state->owner) std::erase(state->owner->routines_, state);
  // A routine that stops itself is still inside its frame; Resume drops it.
  if (!state->running) state->routine = Routine();
  // Waiters resume in the next routine step.
  for (auto& waiter : state->waiters) {
    // Only a routine that yielded this one directly holds it as child; one waiting through a
    // handle does not.
    if (waiter->child == state) waiter->child.reset();
    if (!waiter->finished) MakeReady(waiter);
  }
  state->waiters.clear();
}

void RoutineRunner::Resume(const std::shared_ptr<RoutineState>& state) {
  if (state->finished) return;
  bool more = false;
  state->running = true;
  try {
    more = state->routine.MoveNext();
  } catch (const std::exception& e) {
    Debug::LogException(e.what(), "routine");
  } catch (...) {
    Debug::LogException("unknown exception", "routine");
  }
  state->running = false;
  // The routine was stopped from within its own body. Finish left the frame alone because
  // destroying a running coroutine is undefined behaviour, so it is released here.
  if (state->finished) {
    state->routine = Routine();
    return;
  }
  // An exception also leaves more false, so a failed routine ends like a completed one and its
  // waiters carry on.
  if (!more) {
    Finish(state);
    return;
  }
  Schedule(state);
}

void RoutineRunner::Schedule(const std::shared_ptr<RoutineState>& state) {
  const std::any& current = state->routine.Current();
  if (!current.has_value()) {
    MakeReady(state);
    return;
  }
  const std::type_info& type = current.type();
  if (type == typeid(WaitForSeconds)) {
    // Counted from the time of the latest Step: at 10.0, a wait of 0.5 falls due in the first step
    // at or after 10.5.
    scaled_.push({scaledNow_ + std::any_cast<const WaitForSeconds&>(current).seconds, sequence_++, state});
  } else if (type == typeid(WaitForSecondsRealtime)) {
    real_.push({realNow_ + std::any_cast<const WaitForSecondsRealtime&>(current).seconds, sequence_++, state});
  } else if (type == typeid(Routine)) {
    auto child = Start(state->owner, std::any_cast<const Routine&>(current));
    if (child.Finished()) {
      MakeReady(state);
    } else {
      // The child link makes Stop on the parent end the child too. A yielded handle sets no such
      // link, so stopping that waiter leaves the other routine running.
      state->child = child.state();
      child.state()->waiters.push_back(state);
    }
  } else if (type == typeid(RoutineHandle)) {
    const auto& handle = std::any_cast<const RoutineHandle&>(current);
    if (handle.Finished()) {
      MakeReady(state);
    } else {
      handle.state()->waiters.push_back(state);
    }
  } else if (const auto* op = std::any_cast<std::shared_ptr<AsyncOperation>>(&current)) {
    // A null operation counts as done.
    if (!*op || (*op)->isDone()) {
      MakeReady(state);
    } else {
      state->waitingOn = *op;
      async_.push_back(state);
    }
  } else {
    MakeReady(state);
  }
}

void RoutineRunner::PopDue(DueHeap& heap, double now, std::vector<std::shared_ptr<RoutineState>>& out) {
  while (!heap.empty() && heap.top().time <= now) {
    // Stopped routines stay in the heap until their time comes and are dropped here.
    if (!heap.top().state->finished) out.push_back(heap.top().state);
    heap.pop();
  }
}

void RoutineRunner::Step(double scaledTime, double realTime) {
  VARDEL_MAIN_THREAD_ONLY();
  scaledNow_ = scaledTime;
  realNow_ = realTime;
  std::vector<std::shared_ptr<RoutineState>> due;
  std::vector<Ready> waiting;
  waiting.swap(ready_);
  for (auto& entry : waiting) {
    // Entries readied during the current frame go back to the list, so a next-frame wait does not
    // resume in the frame that made it.
    if (entry.frame < frame_) {
      due.push_back(std::move(entry.state));
    } else {
      ready_.push_back(std::move(entry));
    }
  }
  PopDue(scaled_, scaledTime, due);
  PopDue(real_, realTime, due);
  if (!async_.empty()) {
    std::erase_if(async_, [&](const std::shared_ptr<RoutineState>& state) {
      if (state->finished) return true;
      if (state->waitingOn && !state->waitingOn->isDone()) return false;
      state->waitingOn.reset();
      due.push_back(state);
      return true;
    });
  }
  // Resumed only after collecting, since a resumed body may start, stop or schedule routines and
  // so change the lists above. One stopped by an earlier entry is skipped by Resume.
  for (auto& state : due) Resume(state);
}

}  // namespace platform
