// Steps the routines started on components, once per frame.
//
// Waiting costs nothing per frame: routines waiting on seconds sit in two
// min-heaps of due times (scaled and real), routines waiting on another
// routine sit on that routine's waiter list, and only routines due to resume
// this frame are touched. Routines waiting on async operations are polled.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <vector>

#include "platform/objects/routine.h"
#include "platform/system/export.h"

namespace platform {

class Component;

class VARDEL_API RoutineState {
 public:
  Routine routine;
  Component* owner = nullptr;
  bool finished = false;
  bool running = false;                 // inside MoveNext()
  std::shared_ptr<RoutineState> child;  // the nested routine this one waits for
  std::vector<std::shared_ptr<RoutineState>> waiters;
  std::shared_ptr<AsyncOperation> waitingOn;
};

class VARDEL_API RoutineRunner {
 public:
  // Starts `routine` on `owner` and runs it to its first yield.
  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(const std::shared_ptr<RoutineState>& state);
  // The frame now running; a routine that asks for the next frame during
  // frame F resumes in the routine step of frame F + 1.
  void BeginFrame(std::int64_t frame) { frame_ = frame; }
  // Resumes every routine that is due at the given scaled and real times.
  void Step(double scaledTime, double realTime);
  // True when a routine waits for the next frame or an async operation.
  bool HasImmediateWork() const { return !ready_.empty() || !async_.empty(); }
  std::size_t RunningCount() const { return running_; }

 private:
  struct Due {
    double time;
    std::uint64_t sequence;
    std::shared_ptr<RoutineState> state;
    bool operator>(const Due& other) const {
      return time != other.time ? time > other.time : sequence > other.sequence;
    }
  };
  using DueHeap = std::priority_queue<Due, std::vector<Due>, std::greater<>>;

  void Resume(const std::shared_ptr<RoutineState>& state);
  void Schedule(const std::shared_ptr<RoutineState>& state);
  void Finish(const std::shared_ptr<RoutineState>& state);
  void PopDue(DueHeap& heap, double now, std::vector<std::shared_ptr<RoutineState>>& out);

  struct Ready {
    std::int64_t frame;  // frame in which it asked to resume next frame
    std::shared_ptr<RoutineState> state;
  };
  void MakeReady(const std::shared_ptr<RoutineState>& state) { ready_.push_back({frame_, state}); }

  std::vector<Ready> ready_;
  std::int64_t frame_ = 0;
  std::vector<std::shared_ptr<RoutineState>> async_;
  DueHeap scaled_;
  DueHeap real_;
  std::uint64_t sequence_ = 0;
  std::size_t running_ = 0;
  double scaledNow_ = 0;
  double realNow_ = 0;
};

}  // namespace platform
