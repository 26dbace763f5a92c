// Zad::Scheduler: runs callbacks on the main thread at frame granularity.
//
//   auto handle = Zad::Scheduler::AddFrameListener([] { ... });   // every frame
//   Zad::Scheduler::PostTask([] { ... });       // from any thread
//   Zad::Scheduler::Delay([] { ... });          // next frame step
//   Zad::Scheduler::Delay([] { ... }, 0.5f);    // first step >= 0.5 real seconds on
//   Zad::Scheduler::RunRoutine(MyRoutine());
//
// The frame step (Update of the one Scheduler component) calls the frame
// listeners in registration order, then runs posted tasks, next-frame tasks
// and due timed tasks, in that order and each kind in submission order. A
// failing listener is reported on the console at error severity and
// unregistered; a failing task is reported and dropped. Creating or
// destroying the component empties every list. The lists belong to the
// running player; without one, submissions are dropped (as they would be when
// the component is created). Real seconds are read through the player's
// clock, so tests drive timed tasks without sleeping.
//
// Thread-safety: PostTask may be called from any thread while the player runs
// (one lock guards the posted-task list, held only to append or to take the
// list over). Everything else belongs to the main thread.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/player_service.h"
#include "platform/objects/routine.h"
#include "platform/system/export.h"
#include "platform/system/thread_annotations.h"

namespace Zad {

class VARDEL_API Scheduler : public platform::Component {
 public:
  using Task = std::function<void()>;

  struct DelayTime {
    double Time = 0;  // due, in real seconds since start
    std::function<void()> Task;
  };

  struct FrameListener {
    std::function<void()> action;
    bool removed = false;
    std::list<std::shared_ptr<FrameListener>>::iterator node;
  };
  // Removal handle of a frame listener; removing it twice does nothing.
  using FrameListenerHandle = std::shared_ptr<FrameListener>;

  // The component, created on a persistent object "Scheduler" when missing
  // and a player runs; null when there is no player.
  static Scheduler* Instance();
  static void CheckInstance();

  static FrameListenerHandle AddFrameListener(std::function<void()> action);
  static void RemoveFrameListener(const FrameListenerHandle& handle);

  // Steps `routine` once per frame on the scheduler's component; an empty
  // handle when there is no player.
  static platform::RoutineHandle RunRoutine(platform::Routine routine);
  static void StopShcRoutine(const platform::RoutineHandle& handle);

  static void PostTask(Task task);
  static void Delay(Task task);
  static void Delay(Task task, float time);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The task lists, a service of the running player: a new player starts
  // with empty lists.
  struct Lists : platform::PlayerService {
    ~Lists() override;
    void ClearAll();

    platform::Ref<Scheduler> instance;
    std::list<FrameListenerHandle> frameTasks;
    bool walkingFrameTasks = false;
    platform::Mutex postLock;
    std::vector<Task> postTasks GUARDED_BY(postLock);
    std::vector<Task> nextFrameTasks;
    std::vector<DelayTime> delayTasks;
    std::vector<Task> executing;
  };

  // The running player's lists (made on first use); null without a player.
  static Lists* MainLists();
  static void RunFrameListeners(Lists& lists);
  static void ReportFailure();
};

}  // namespace Zad
