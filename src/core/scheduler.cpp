#include "core/scheduler.h"

#include <utility>

#include "core/failure_text.h"
#include "platform/console_log.h"
#include "platform/game_object.h"
#include "platform/player.h"
#include "platform/time.h"

namespace Zad {

Scheduler* Scheduler::Instance() {
  if (!instance && platform::Player::Current()) {
    platform::GameObject* object = platform::GameObject::New("Scheduler");
    platform::DontDestroyOnLoad(object);
    instance = object->AddComponent<Scheduler>();
  }
  return instance.get();
}

void Scheduler::CheckInstance() { Instance(); }

Scheduler::FrameListenerHandle Scheduler::AddFrameListener(std::function<void()> action) {
  auto listener = std::make_shared<FrameListener>();
  listener->action = std::move(action);
  frameTasks.push_back(listener);
  listener->node = std::prev(frameTasks.end());
  return listener;
}

void Scheduler::RemoveFrameListener(const FrameListenerHandle& handle) {
  if (!handle || handle->removed) return;
  handle->removed = true;
  // During the walk the node stays until the walk passes it, so the walk's
  // position is never erased under it.
  if (!walkingFrameTasks) frameTasks.erase(handle->node);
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
  VardelEngine::MutexLock lock(postLock);
  postTasks.push_back(std::move(task));
}

void Scheduler::Delay(Task task) { nextFrameTasks.push_back(std::move(task)); }

void Scheduler::Delay(Task task, float time) {
  delayTasks.push_back(DelayTime{platform::Time::realtimeSinceStartup() + time, std::move(task)});
}

void Scheduler::Awake() {
  instance = this;
  platform::DontDestroyOnLoad(gameObject());
  ClearAll();
}

void Scheduler::OnDestroy() { ClearAll(); }

void Scheduler::ClearAll() {
  for (const FrameListenerHandle& listener : frameTasks) listener->removed = true;
  // A listener may destroy the scheduler mid-walk; the walk then drops the
  // marked nodes itself.
  if (!walkingFrameTasks) frameTasks.clear();
  {
    VardelEngine::MutexLock lock(postLock);
    postTasks.clear();
  }
  nextFrameTasks.clear();
  delayTasks.clear();
  executing.clear();
}

void Scheduler::ReportFailure() {
  platform::Debug::LogError(VardelEngine::FailureFullText(std::current_exception()));
}

void Scheduler::RunFrameListeners() {
  walkingFrameTasks = true;
  for (auto it = frameTasks.begin(); it != frameTasks.end();) {
    const FrameListenerHandle listener = *it;
    if (!listener->removed) {
      try {
        listener->action();
      } catch (...) {
        ReportFailure();
        listener->removed = true;
      }
    }
    it = listener->removed ? frameTasks.erase(it) : std::next(it);
  }
  walkingFrameTasks = false;
}

void Scheduler::Update() {
  RunFrameListeners();
  {
    std::vector<Task> posted;
    {
      VardelEngine::MutexLock lock(postLock);
      posted.swap(postTasks);
    }
    for (Task& task : posted) executing.push_back(std::move(task));
  }
  for (Task& task : nextFrameTasks) executing.push_back(std::move(task));
  nextFrameTasks.clear();
  if (!delayTasks.empty()) {
    const double now = platform::Time::realtimeSinceStartup();
    std::vector<DelayTime> later;
    for (DelayTime& entry : delayTasks) {
      if (entry.Time <= now) {
        executing.push_back(std::move(entry.Task));
      } else {
        later.push_back(std::move(entry));
      }
    }
    delayTasks.swap(later);
  }
  // Taken over first: a task may destroy the scheduler, which empties the lists.
  std::vector<Task> batch;
  batch.swap(executing);
  for (Task& task : batch) {
    try {
      task();
    } catch (...) {
      ReportFailure();
    }
  }
}

}  // namespace Zad
