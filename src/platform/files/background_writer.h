// Writes files and makes them durable on a thread of its own, so the main
// thread goes on (the next download) while the disk catches up. Syncs are
// shared: a sync waits up to 10 ms for more files (64 at most), whose
// write-back has started as each was written, so a thousand small files
// cost a few dozen waits for the disk, not a thousand.
//
//   platform::BackgroundWriter writer;
//   const auto ticket = writer.Write(cachePath, bytes);   // atomic replacement
//   const auto synced = writer.Sync(path);                // a file the caller put in place itself
//   ...each frame:
//   if (auto verdict = writer.Check(ticket)) {
//     if (verdict->ok) ...  // the bytes are in place and survive a crash
//   }
//
// Write replaces the target atomically (AtomicFile, renamed without a sync of
// its own). A sync is fdatasync of each file of the batch, then fsync of each
// of their folders (which holds the renames). A failed write fails its
// ticket; a failed sync fails every ticket of its batch; later ones may
// succeed. Only the files named here are synced, never the whole disk.
//
// Thread-safety: every call from any thread. The destructor waits for the
// write or sync under way and drops the rest: their tickets never come true,
// and their files are never started.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/thread_annotations.h"

namespace platform {

class BackgroundWriter {
 public:
  using Ticket = std::uint64_t;
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
  struct Verdict {
    bool ok = true;
    std::string error;  // why the write or its sync failed
  };

  BackgroundWriter();
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  Ticket Write(std::string target, Bytes bytes);
  Ticket Sync(std::string path);
  // Null while the ticket's write or sync has not finished.
  std::optional<Verdict> Check(Ticket ticket) const;
  // Bytes handed to Write and not yet written.
  std::size_t queuedBytes() const;

 private:
  struct Job {
    Ticket ticket;
    std::string target;
    Bytes bytes;  // null: only sync `target`
  };
  struct Failure {
    Ticket from;
    Ticket through;
    std::string error;
  };
  // Locker of the condition variable.
  struct Lockable {
    Mutex& mutex;
    void lock() ACQUIRE(mutex) { mutex.Lock(); }
    void unlock() RELEASE(mutex) { mutex.Unlock(); }
  };

  void Run();
  static std::string SyncBatch(const std::vector<std::string>& paths);

  mutable Mutex mutex_;
  std::condition_variable_any wake_;
  Ticket issued_ GUARDED_BY(mutex_) = 0;
  Ticket covered_ GUARDED_BY(mutex_) = 0;
  std::deque<Job> jobs_ GUARDED_BY(mutex_);
  std::size_t queuedBytes_ GUARDED_BY(mutex_) = 0;
  std::vector<Failure> failures_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;  // last: starts once the fields above exist
};

}  // namespace platform
