// LoadInfoQueue: the requests waiting for one category key, the URL in
// flight, and the followers (duplicate requests waiting on a URL that is
// queued or in flight here). The loader owns its queues for the whole run.
//
//   LoadInfoQueue queue;
//   queue.Enqueue(info);
//   std::shared_ptr<LoadInfo> waiting;
//   if (queue.Contains(url, waiting)) { ... }   // true with null when in flight
//
// Thread-safety: main thread only.
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "loader/load_info.h"

namespace VardelEngine {

class LoadInfoQueue {
 public:
  using Request = std::shared_ptr<LoadInfo>;

  void Enqueue(Request info);
  void Insert(Request info);
  // Removes and returns the head; null when empty.
  Request Dequeue();
  // Removes that request (by identity) if present.
  void Remove(const Request& info);
  int Count() const { return static_cast<int>(mQueue.size()); }

  // True for the URL in flight (info stays null) or a waiting request with
  // exactly this URL (info = the first one). Case-sensitive, whole string.
  bool Contains(const std::string& url, Request& info) const;
  bool Contains(const std::string& url) const;

  // Marks a download in flight as cancelled and empties the waiting list,
  // keeping the requests with ClearStillCallback (in reverse order). The
  // followers are left to the loader.
  void Clear();

  void set_IsLoadDone(bool done) { isLoadDone_ = done; }
  bool IsCancelled = false;
  std::optional<std::string> CurrentWWWUrl;
  bool IsInMiddleWWW() const { return CurrentWWWUrl.has_value(); }
  tsl::ordered_map<std::string, std::vector<Request>> RestLoadInfo;
  bool IsPausing = false;

  // The waiting requests, head first.
  const std::list<Request>& Waiting() const { return mQueue; }

 private:
  std::list<Request> mQueue;
  bool isLoadDone_ = true;
};

}  // namespace VardelEngine
