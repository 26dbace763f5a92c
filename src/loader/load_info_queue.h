// LoadInfoQueue: the requests waiting for one category key, the URL in
// flight, and the followers (duplicate requests waiting on a URL that is
// queued or in flight here). The loader owns its queues for the whole run.
//
//   LoadInfoQueue queue(~7);
//   queue.Enqueue(info);
//   std::shared_ptr<LoadInfo> waiting;
//   if (queue.Contains(url, waiting)) { ... }   // true with null when in flight
//
// An index from URL to the waiting requests and the follower list keeps
// every lookup constant-time (url_index.h: each URL once, with its hash; a
// caller with a UrlKey hashes once for several lookups). A request is filed
// under the URL it had when it was queued and is expected to keep it while
// it waits (the loader rewrites URLs before queueing, never after); a lookup
// still checks the request's current Url, so a request whose Url was changed
// while waiting no longer answers for its old URL.
//
// State changes (begin/end download, cancel, pause, followers) each go
// through one method, which writes a debug line.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loader/load_info.h"
#include "loader/url_index.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API LoadInfoQueue {
 public:
  using Request = std::shared_ptr<LoadInfo>;

  // `key` names the queue in its debug lines.
  explicit LoadInfoQueue(std::int32_t key = 0) : key_(key) {}

  void Enqueue(Request info);
  void Insert(Request info);
  // Removes and returns the head; null when empty.
  Request Dequeue();
  // Removes that request (by identity) if present.
  void Remove(const Request& info);
  int Count() const { return static_cast<int>(mQueue.size()); }

  // True for the URL in flight (info stays null) or a waiting request with
  // exactly this URL (info = the one nearest the head). Case-sensitive, whole
  // string.
  bool Contains(const std::string& url, Request& info) const { return Contains(UrlKey(url), info); }
  bool Contains(const UrlKey& key, Request& info) const;
  bool Contains(const std::string& url) const;

  // Marks a download in flight as cancelled and empties the waiting list,
  // keeping the requests with ClearStillCallback (in reverse order). The
  // followers are left to the loader.
  void Clear();

  // The download of `url` starts: not cancelled, `url` in flight.
  void BeginDownload(const std::string& url);
  // The download in flight has finished (or was aborted).
  void EndDownload();
  void SetPausing(bool pausing);

  // Followers of `url`: a list is created on first use and kept (possibly
  // empty) until taken.
  void AddFollower(const std::string& url, Request follower) { AddFollower(UrlKey(url), std::move(follower)); }
  void AddFollower(const UrlKey& key, Request follower);
  // The followers of `url`, in the order they came; the list is removed.
  std::vector<Request> TakeFollowers(const std::string& url);
  // Drops the followers without ClearStillCallback; the lists stay.
  void PruneFollowers();

  void set_IsLoadDone(bool done) { isLoadDone_ = done; }
  bool IsCancelled() const { return isCancelled_; }
  const std::optional<std::string>& CurrentWWWUrl() const { return currentWWWUrl_; }
  bool IsInMiddleWWW() const { return currentWWWUrl_.has_value(); }
  bool IsPausing() const { return isPausing_; }
  // The follower list of `url`, or null when there is none.
  const std::vector<Request>* Followers(const std::string& url) const { return Followers(UrlKey(url)); }
  const std::vector<Request>* Followers(const UrlKey& key) const;
  // Number of URLs with a follower list.
  std::size_t FollowerListCount() const { return followerLists_; }

  // The waiting requests, head first.
  std::vector<Request> Waiting() const;

 private:
  struct UrlEntry;
  struct Waiter {
    Request info;
    UrlEntry* entry = nullptr;  // the URL it is filed under
  };
  using Position = std::list<Waiter>::iterator;
  struct UrlEntry {
    std::string url;
    std::size_t hash = 0;
    std::vector<Position> waiting;  // queue order
    Request front;                  // waiting.front()'s request, read without the list
    std::optional<std::vector<Request>> followers;
  };

  // Whether `entry` is the one of `url`; the request at its front (the
  // slot's hint), read by the lookup anyway, answers before the entry's own
  // copy is read.
  static bool Matches(const UrlEntry& entry, const void* front, const std::string& url) {
    return (front && static_cast<const LoadInfo*>(front)->Url == url) || entry.url == url;
  }
  void Refront(UrlEntry& entry) {
    entry.front = entry.waiting.empty() ? nullptr : entry.waiting.front()->info;
    index_.SetHint(&entry, entry.front.get());
  }
  UrlEntry* Find(const UrlKey& key) const {
    return index_.Find(key,
                       [&key](const UrlEntry& entry, const void* front) { return Matches(entry, front, key.url); });
  }
  UrlEntry& Entry(const UrlKey& key) {
    return index_.Emplace(key,
                          [&key](const UrlEntry& entry, const void* front) { return Matches(entry, front, key.url); });
  }
  void File(Position position, bool atHead);
  void Unfile(Position position);
  void DropIfUnused(UrlEntry* entry);
  void Trace(std::string_view what, std::string_view url) const;

  std::int32_t key_;
  std::list<Waiter> mQueue;
  UrlIndex<UrlEntry> index_;
  std::size_t followerLists_ = 0;
  std::optional<std::string> currentWWWUrl_;
  bool isCancelled_ = false;
  bool isPausing_ = false;
  bool isLoadDone_ = true;
};

}  // namespace VardelEngine
