/*
 * Keeps the waiting requests in a linked list and files each one in a per-URL index as well. The
 * index holds list iterators, which stay valid while other nodes come and go, so a node is linked
 * before it is filed and unfiled before it is erased. An index entry lives as long as it has a
 * waiting request or a follower list. The URL in flight is held apart from both, because the
 * loader dequeues a request before its download begins.
 */
#include "loader/load_info_queue.h"

#include <algorithm>
#include <utility>

#include "core/logger_helper.h"

namespace VardelEngine {

void LoadInfoQueue::File(Position position, bool atHead) {
  // atHead has to match the end at which the node was linked; that keeps this vector in queue
  // order, which lets Contains return the request nearest the head.
  auto& waiting = index_[position->key].waiting;
  if (atHead) {
    waiting.insert(waiting.begin(), position);
  } else {
    waiting.push_back(position);
  }
}

void LoadInfoQueue::Unfile(Position position) {
  const auto entry = index_.find(position->key);
  if (entry == index_.end()) return;
  std::erase(entry->second.waiting, position);
  DropIfUnused(entry);
}

void LoadInfoQueue::DropIfUnused(std::unordered_map<std::string, UrlEntry>::iterator entry) {
  // An empty follower list still counts as used, since it is kept until taken. The iterator is
  // invalid once the entry has been erased.
  if (entry->second.waiting.empty() && !entry->second.followers) index_.erase(entry);
}

void LoadInfoQueue::Enqueue(Request info) {
  // Copied before info is moved away. Unfile relies on this copy, so a request can be unfiled even
  // after its Url has changed.
  std::string key = info->Url;
  mQueue.push_back(Waiter{std::move(info), std::move(key)});
  File(std::prev(mQueue.end()), false);
}

void LoadInfoQueue::Insert(Request info) {
  std::string key = info->Url;
  mQueue.push_front(Waiter{std::move(info), std::move(key)});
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
  if (const auto entry = index_.find(info->Url); entry != index_.end()) {
    const auto& waiting = entry->second.waiting;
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

bool LoadInfoQueue::Contains(const std::string& url, Request& info) const {
  info = nullptr;
  if (currentWWWUrl_ && *currentWWWUrl_ == url) return true;
  const auto entry = index_.find(url);
  if (entry == index_.end()) return false;
  for (const Position position : entry->second.waiting) {
    if (position->info->Url == url) {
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

void LoadInfoQueue::AddFollower(const std::string& url, Request follower) {
  auto& followers = index_[url].followers;
  if (!followers) {
    followers.emplace();
    ++followerLists_;
  }
  followers->push_back(std::move(follower));
  Trace("add follower", url);
}

std::vector<LoadInfoQueue::Request> LoadInfoQueue::TakeFollowers(const std::string& url) {
  const auto entry = index_.find(url);
  if (entry == index_.end() || !entry->second.followers) return {};
  std::vector<Request> taken = std::move(*entry->second.followers);
  // Moving the vector out leaves the optional set, so it is reset here; otherwise DropIfUnused
  // would still see a follower list and keep the entry.
  entry->second.followers.reset();
  --followerLists_;
  DropIfUnused(entry);
  Trace("take followers", url);
  return taken;
}

void LoadInfoQueue::PruneFollowers() {
  for (auto& [url, entry] : index_) {
    if (entry.followers) {
      std::erase_if(*entry.followers, [](const Request& follower) { return !follower->ClearStillCallback; });
    }
  }
  Trace("followers pruned", {});
}

const std::vector<LoadInfoQueue::Request>* LoadInfoQueue::Followers(const std::string& url) const {
  const auto entry = index_.find(url);
  return entry == index_.end() || !entry->second.followers ? nullptr : &*entry->second.followers;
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
