#include "loader/load_info_queue.h"

#include <algorithm>
#include <utility>

#include "core/logger_helper.h"

namespace VardelEngine {

void LoadInfoQueue::File(Position position, bool atHead) {
  UrlEntry& entry = Entry(UrlKey(position->info->Url));
  position->entry = &entry;
  if (atHead) {
    entry.waiting.insert(entry.waiting.begin(), position);
  } else {
    entry.waiting.push_back(position);
  }
  Refront(entry);
}

void LoadInfoQueue::Unfile(Position position) {
  UrlEntry* entry = position->entry;
  if (!entry) return;
  std::erase(entry->waiting, position);
  Refront(*entry);
  position->entry = nullptr;
  DropIfUnused(entry);
}

void LoadInfoQueue::DropIfUnused(UrlEntry* entry) {
  if (entry->waiting.empty() && !entry->followers) index_.Erase(entry);
}

void LoadInfoQueue::Enqueue(Request info) {
  mQueue.push_back(Waiter{std::move(info)});
  File(std::prev(mQueue.end()), false);
}

void LoadInfoQueue::Insert(Request info) {
  mQueue.push_front(Waiter{std::move(info)});
  File(mQueue.begin(), true);
}

LoadInfoQueue::Request LoadInfoQueue::Dequeue() {
  if (mQueue.empty()) return nullptr;
  // Unfile reads the key through the iterator, so it has to run before the node is popped.
  Unfile(mQueue.begin());
  Request head = std::move(mQueue.front().info);
  mQueue.pop_front();
  return head;
}

void LoadInfoQueue::Remove(const Request& info) {
  if (!info) return;
  if (UrlEntry* entry = Find(UrlKey(info->Url))) {
    const auto& waiting = entry->waiting;
    const auto found = std::find_if(waiting.begin(), waiting.end(), [&](Position p) { return p->info == info; });
    if (found != waiting.end()) {
      const Position position = *found;
      Unfile(position);
      mQueue.erase(position);
      return;
    }
  }
  // Its Url changed while it waited: it is filed under the old one.
  const auto found = std::find_if(mQueue.begin(), mQueue.end(), [&](const Waiter& w) { return w.info == info; });
  if (found == mQueue.end()) return;
  Unfile(found);
  mQueue.erase(found);
}

bool LoadInfoQueue::Contains(const UrlKey& key, Request& info) const {
  info = nullptr;
  if (currentWWWUrl_ && *currentWWWUrl_ == key.url) return true;
  const UrlEntry* entry = Find(key);
  if (!entry) return false;
  if (entry->front && entry->front->Url == key.url) {
    info = entry->front;
    return true;
  }
  for (const Position position : entry->waiting) {
    if (position->info->Url == key.url) {
      info = position->info;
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
  if (currentWWWUrl_) {
    isCancelled_ = true;
    Trace("cancelled", *currentWWWUrl_);
  }
  std::vector<Request> kept;
  // Draining through Dequeue keeps the index in step with the list. If A, B and C are all kept,
  // the loop below queues them again as C, B, A.
  while (!mQueue.empty()) {
    Request info = Dequeue();
    if (info->ClearStillCallback) kept.push_back(std::move(info));
  }
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) Enqueue(std::move(*it));
}

void LoadInfoQueue::BeginDownload(const std::string& url) {
  isCancelled_ = false;
  currentWWWUrl_ = url;
  Trace("begin download", url);
}

void LoadInfoQueue::EndDownload() {
  if (!currentWWWUrl_) return;
  Trace("end download", *currentWWWUrl_);
  currentWWWUrl_.reset();
}

void LoadInfoQueue::SetPausing(bool pausing) {
  if (isPausing_ == pausing) return;
  isPausing_ = pausing;
  Trace(pausing ? "paused" : "resumed", {});
}

void LoadInfoQueue::AddFollower(const UrlKey& key, Request follower) {
  auto& followers = Entry(key).followers;
  if (!followers) {
    followers.emplace();
    ++followerLists_;
  }
  followers->push_back(std::move(follower));
  Trace("add follower", key.url);
}

std::vector<LoadInfoQueue::Request> LoadInfoQueue::TakeFollowers(const std::string& url) {
  UrlEntry* entry = Find(UrlKey(url));
  if (!entry || !entry->followers) return {};
  std::vector<Request> taken = std::move(*entry->followers);
  entry->followers.reset();
  --followerLists_;
  DropIfUnused(entry);
  Trace("take followers", url);
  return taken;
}

void LoadInfoQueue::PruneFollowers() {
  index_.ForEach([](UrlEntry& entry) {
    if (entry.followers) {
      std::erase_if(*entry.followers, [](const Request& follower) { return !follower->ClearStillCallback; });
    }
  });
  Trace("followers pruned", {});
}

const std::vector<LoadInfoQueue::Request>* LoadInfoQueue::Followers(const UrlKey& key) const {
  const UrlEntry* entry = Find(key);
  return !entry || !entry->followers ? nullptr : &*entry->followers;
}

std::vector<LoadInfoQueue::Request> LoadInfoQueue::Waiting() const {
  std::vector<Request> waiting;
  waiting.reserve(mQueue.size());
  for (const Waiter& waiter : mQueue) waiting.push_back(waiter.info);
  return waiting;
}

void LoadInfoQueue::Trace(std::string_view what, std::string_view url) const {
  // Built only when debug lines are written: followers are added per request.
  if (!LoggerHelper::IsDemoBuild()) return;
  std::string line = "LoadInfoQueue " + std::to_string(key_) + " " + std::string(what);
  if (!url.empty()) line += ": " + std::string(url);
  LoggerHelper::Debug(line);
}

}  // namespace VardelEngine
