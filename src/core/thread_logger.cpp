#include "core/thread_logger.h"

#include "core/logger_helper.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"

namespace VardelEngine {

ThreadLogger* ThreadLogger::instance_ = nullptr;
std::atomic<bool> ThreadLogger::disposed_{false};

ThreadLogger::Lists& ThreadLogger::TheLists() {
  // Built on first use, so texts can be added before a component exists.
  static Lists lists;
  return lists;
}

ThreadLogger* ThreadLogger::Instance() {
  if (instance_) return instance_;
  if (!platform::Player::Current()) return nullptr;
  platform::GameObject* holder = platform::GameObject::Find("ThreadLogger");
  if (!holder) {
    holder = platform::GameObject::New("ThreadLogger");
    platform::DontDestroyOnLoad(holder);
  }
  // A holder found by name may already carry the component, so a new one is added only when the
  // lookup gives null.
  instance_ = holder->GetComponent<ThreadLogger>();
  if (!instance_) instance_ = holder->AddComponent<ThreadLogger>();
  return instance_;
}

void ThreadLogger::Add(std::vector<std::string> Lists::*list, std::string content) {
  if (disposed_.load()) return;
  Lists& lists = TheLists();
  platform::MutexLock lock(lists.lockobj);
  (lists.*list).push_back(std::move(content));
}

void ThreadLogger::Debug(std::string content) { Add(&Lists::debugList, std::move(content)); }
void ThreadLogger::Warn(std::string content) { Add(&Lists::warnList, std::move(content)); }
void ThreadLogger::Error(std::string content) { Add(&Lists::errorList, std::move(content)); }

void ThreadLogger::CheckLogger() {
  std::vector<std::string> debugs, warnings, errors;
  {
    // Take the lists over and print outside the lock, so workers never wait
    // for console output.
    Lists& lists = TheLists();
    platform::MutexLock lock(lists.lockobj);
    debugs.swap(lists.debugList);
    warnings.swap(lists.warnList);
    errors.swap(lists.errorList);
  }
  // Order between levels is fixed, not by arrival: Error("a") followed by Debug("b") in one frame
  // prints "ThreadDebug:b" before "ThreadError:a".
  for (const std::string& text : debugs) LoggerHelper::Debug("ThreadDebug:" + text, nullptr, false);
  for (const std::string& text : warnings) LoggerHelper::Warning("ThreadWarn:" + text, nullptr, true);
  for (const std::string& text : errors) LoggerHelper::Error("ThreadError:" + text, nullptr, false);
}

void ThreadLogger::Awake() { disposed_.store(false); }

void ThreadLogger::Update() { CheckLogger(); }

void ThreadLogger::OnDestroy() {
  disposed_.store(true);
  // Destroying some other ThreadLogger must not unregister the current one.
  if (instance_ == this) instance_ = nullptr;
  Lists& lists = TheLists();
  platform::MutexLock lock(lists.lockobj);
  lists.debugList.clear();
  lists.warnList.clear();
  lists.errorList.clear();
}

}  // namespace VardelEngine
