/*
 * Advances a coroutine one yield at a time, passing the yielded value and any escaped exception
 * through its promise.
 */
#include "platform/objects/routine.h"

#include "platform/objects/routine_runner.h"
#include "platform/system/main_thread.h"

namespace platform {

namespace {
// Lets Current() return a reference when there is no frame.
const std::any kEmpty;
}

bool Routine::MoveNext() {
  VARDEL_MAIN_THREAD_ONLY();
  if (!frame_ || frame_->handle.done()) return false;
  auto& promise = frame_->handle.promise();
  // Drops the old value first, so a routine that ends leaves Current() empty.
  promise.current.reset();
  frame_->handle.resume();
  if (promise.exception) {
    // Taken out of the promise, so the error is thrown once; later calls return false.
    auto error = std::exchange(promise.exception, nullptr);
    std::rethrow_exception(error);
  }
  return !frame_->handle.done();
}

const std::any& Routine::Current() const {
  if (!frame_) return kEmpty;
  return frame_->handle.promise().current;
}

bool Routine::Done() const { return !frame_ || frame_->handle.done(); }

bool RoutineHandle::Finished() const { return !state_ || state_->finished; }

}  // namespace platform
