#include "loader/load_info_queue.h"

#include <algorithm>
#include <utility>

namespace VardelEngine {

void LoadInfoQueue::Enqueue(Request info) { mQueue.push_back(std::move(info)); }

void LoadInfoQueue::Insert(Request info) { mQueue.push_front(std::move(info)); }

LoadInfoQueue::Request LoadInfoQueue::Dequeue() {
  if (mQueue.empty()) return nullptr;
  Request head = std::move(mQueue.front());
  mQueue.pop_front();
  return head;
}

void LoadInfoQueue::Remove(const Request& info) {
  auto found = std::find(mQueue.begin(), mQueue.end(), info);
  if (found != mQueue.end()) mQueue.erase(found);
}

bool LoadInfoQueue::Contains(const std::string& url, Request& info) const {
  info = nullptr;
  if (CurrentWWWUrl && *CurrentWWWUrl == url) return true;
  for (const Request& waiting : mQueue) {
    if (waiting->Url == url) {
      info = waiting;
      return true;
    }
  }
  return false;
}

bool LoadInfoQueue::Contains(const std::string& url) const {
  Request ignored;
  return Contains(url, ignored);
}

void LoadInfoQueue::Clear() {
  if (CurrentWWWUrl) IsCancelled = true;
  std::vector<Request> kept;
  for (Request& info : mQueue) {
    if (info->ClearStillCallback) kept.push_back(std::move(info));
  }
  mQueue.clear();
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) mQueue.push_back(std::move(*it));
}

}  // namespace VardelEngine
