#include "core/scheduler.h"

#include <utility>

#include "core/failure_text.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/objects/time.h"
#include "platform/system/console_log.h"

namespace Zad {

Scheduler::Lists* Scheduler::MainLists() {
  platform::Player* player = platform::Player::Current();
  return player ? &player->Service<Lists>() : nullptr;
}

Scheduler* Scheduler::Instance() {
  Lists* lists = MainLists();
  if (!lists) return nullptr;
  if (!lists->instance) {
    platform::GameObject* object = platform::GameObject::New("Scheduler");
    platform::DontDestroyOnLoad(object);
    lists->instance = object->AddComponent<Scheduler>();
  }
  return lists->instance.get();
}

void Scheduler::CheckInstance() { Instance(); }

Scheduler::FrameListenerHandle Scheduler::AddFrameListener(std::function<void()> action) {
  auto listener = std::make_shared<FrameListener>();
  listener->action = std::move(action);
  Lists* lists = MainLists();
  if (!lists) {
    listener->removed = true;  // nowhere to run; removing it does nothing
    return listener;
  }
  lists->frameTasks.push_back(listener);
  listener->node = std::prev(lists->frameTasks.end());
  return listener;
}

void Scheduler::RemoveFrameListener(const FrameListenerHandle& handle) {
  if (!handle || handle->removed) return;
  handle->removed = true;
  // A handle not yet removed belongs to the running player's list. During the
  // walk the node stays until the walk passes it, so the walk's position is
  // never erased under it.
  Lists* lists = MainLists();
  if (lists && !lists->walkingFrameTasks) lists->frameTasks.erase(handle->node);
}

platform::RoutineHandle Scheduler::RunRoutine(platform::Routine routine) {
  Scheduler* scheduler = Instance();
  if (!scheduler) return {};
  return scheduler->StartRoutine(std::move(routine));
}

void Scheduler::StopShcRoutine(const platform::RoutineHandle& handle) {
  if (Scheduler* scheduler = Instance()) scheduler->StopRoutine(handle);
}

void Scheduler::PostTask(Task task) {
  // Any thread: the lists are looked up, never made, here. Without them no
  // scheduler has run yet, and its creation would drop the task anyway.
  platform::Player* player = platform::Player::Current();
  Lists* lists = player ? player->FindService<Lists>() : nullptr;
  if (!lists) return;
  platform::MutexLock lock(lists->postLock);
  lists->postTasks.push_back(std::move(task));
}

void Scheduler::Delay(Task task) {
  if (Lists* lists = MainLists()) lists->nextFrameTasks.push_back(std::move(task));
}

void Scheduler::Delay(Task task, float time) {
  if (Lists* lists = MainLists()) {
    lists->delayTasks.push_back(DelayTime{platform::Time::realtimeSinceStartup() + time, std::move(task)});
  }
}

void Scheduler::Awake() {
  Lists* lists = MainLists();
  lists->instance = this;
  platform::DontDestroyOnLoad(gameObject());
  lists->ClearAll();
}

void Scheduler::OnDestroy() {
  if (Lists* lists = MainLists()) lists->ClearAll();
}

Scheduler::Lists::~Lists() { ClearAll(); }

void Scheduler::Lists::ClearAll() {
  for (const FrameListenerHandle& listener : frameTasks) listener->removed = true;
  // A listener may destroy the scheduler mid-walk; the walk then drops the
  // marked nodes itself.
  if (!walkingFrameTasks) frameTasks.clear();
  {
    platform::MutexLock lock(postLock);
    postTasks.clear();
  }
  nextFrameTasks.clear();
  delayTasks.clear();
  executing.clear();
}

void Scheduler::ReportFailure() { platform::Debug::LogError(VardelEngine::FailureFullText(std::current_exception())); }

void Scheduler::RunFrameListeners(Lists& lists) {
  lists.walkingFrameTasks = true;
  for (auto it = lists.frameTasks.begin(); it != lists.frameTasks.end();) {
    const FrameListenerHandle listener = *it;
    if (!listener->removed) {
      try {
        listener->action();
      } catch (...) {
        ReportFailure();
        listener->removed = true;
      }
    }
    it = listener->removed ? lists.frameTasks.erase(it) : std::next(it);
  }
  lists.walkingFrameTasks = false;
}

void Scheduler::Update() {
  Lists& lists = *MainLists();
  RunFrameListeners(lists);
  {
    std::vector<Task> posted;
    {
      platform::MutexLock lock(lists.postLock);
      posted.swap(lists.postTasks);
    }
    for (Task& task : posted) lists.executing.push_back(std::move(task));
  }
  for (Task& task : lists.nextFrameTasks) lists.executing.push_back(std::move(task));
  lists.nextFrameTasks.clear();
  if (!lists.delayTasks.empty()) {
    const double now = platform::Time::realtimeSinceStartup();
    std::vector<DelayTime> later;
    for (DelayTime& entry : lists.delayTasks) {
      if (entry.Time <= now) {
        lists.executing.push_back(std::move(entry.Task));
      } else {
        later.push_back(std::move(entry));
      }
    }
    lists.delayTasks.swap(later);
  }
  // Taken over first: a task may destroy the scheduler, which empties the lists.
  std::vector<Task> batch;
  batch.swap(lists.executing);
  for (Task& task : batch) {
    try {
      task();
    } catch (...) {
      ReportFailure();
    }
  }
}

}  // namespace Zad
