/*
 * Queues file writes and syncs, carries them out on one thread and reports each by ticket. Write
 * and Sync append a job and wake Run, which does the jobs in ticket order with the mutex released,
 * then has SyncBatch make the written files and their folders durable together. Tickets rise by
 * one from 1, so progress is a single number: those up to covered_ are settled, and failures_
 * holds the ranges that went wrong. Check reads both under the same mutex.
 */
#include "platform/files/background_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

#include "platform/files/atomic_file.h"
#include "platform/files/atomic_file_fault.h"
#include "platform/files/data_file.h"

namespace platform {
namespace {

// How long a sync waits for more files, and how many it waits for at most.
constexpr auto kGatherTime = std::chrono::milliseconds(10);
constexpr std::size_t kGatherFiles = 64;

bool IsSyncError(int error) { return error != 0 && error != EINVAL; }

// fdatasync of a file, or fsync of a folder (EINVAL: the file system cannot
// sync folders, the rename is as durable as it gets).
std::string SyncPath(const std::string& path, bool folder) {
  if (const int fault = AtomicFileFaultFor(AtomicFileStep::BatchSync); fault != 0) {
    return "cannot sync " + path + ": " + std::strerror(fault);
  }
  // The DataFolder owns the folder's descriptor and closes it on return, so it has to outlive the
  // fsync; a file's descriptor is closed by hand below.
  std::optional<DataFolder> opened = folder ? DataFolder::Open(path, false) : std::nullopt;
  const int fd = folder ? (opened ? opened->fd() : -1) : OpenDataFile(path, O_RDONLY);
  if (fd < 0) return "cannot open " + path + " to sync it: " + std::strerror(errno);
  const int result = folder ? ::fsync(fd) : ::fdatasync(fd);
  const int error = result == 0 ? 0 : errno;
  if (!folder) ::close(fd);
  if (IsSyncError(error)) return "cannot sync " + path + ": " + std::strerror(error);
  return {};
}

std::string WriteJob(const std::string& target, const std::vector<std::uint8_t>& bytes) {
  std::string error;
  const std::unique_ptr<AtomicFile> file = AtomicFile::Create(target, &error);
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (file && file->Write(view, &error) && file->Commit(&error, AtomicFile::Durability::Deferred)) return {};
  // Run takes an empty string for success, so a failure that gave no reason gets one here.
  return error.empty() ? "cannot write " + target : error;
}

}  // namespace

BackgroundWriter::BackgroundWriter() : thread_([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    // Set under the mutex: otherwise Run could test the flag, miss the wake-up and sleep on while
    // join waits for it.
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

BackgroundWriter::Ticket BackgroundWriter::Write(std::string target, Bytes bytes) {
  Ticket ticket;
  {
    MutexLock lock(mutex_);
    ticket = ++issued_;
    queuedBytes_ += bytes ? bytes->size() : 0;
    jobs_.push_back(Job{ticket, std::move(target), std::move(bytes)});
  }
  wake_.notify_all();
  return ticket;
}

BackgroundWriter::Ticket BackgroundWriter::Sync(std::string path) {
  Ticket ticket;
  {
    MutexLock lock(mutex_);
    ticket = ++issued_;
    jobs_.push_back(Job{ticket, std::move(path), nullptr});
  }
  wake_.notify_all();
  return ticket;
}

// Failures are searched first, because a failed ticket also falls at or below covered_ once its
// batch is through. A failed write shows at once, before that batch is synced.
std::optional<BackgroundWriter::Verdict> BackgroundWriter::Check(Ticket ticket) const {
  MutexLock lock(mutex_);
  for (const Failure& failure : failures_) {
    if (ticket >= failure.from && ticket <= failure.through) return Verdict{false, failure.error};
  }
  if (ticket <= covered_) return Verdict{};
  return std::nullopt;
}

std::size_t BackgroundWriter::queuedBytes() const {
  MutexLock lock(mutex_);
  return queuedBytes_;
}

void BackgroundWriter::Run() {
  Lockable lockable{mutex_};
  MutexLock lock(mutex_);
  std::vector<std::string> unsynced;  // files written or named since the last sync
  for (;;) {
    while (!stopping_ && issued_ == covered_) wake_.wait(lockable);
    if (stopping_) return;
    while (!jobs_.empty() && !stopping_ && unsynced.size() < kGatherFiles) {
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.Unlock();
      std::string error = job.bytes ? WriteJob(job.target, *job.bytes) : std::string();
      lock.Lock();
      queuedBytes_ -= job.bytes ? job.bytes->size() : 0;
      if (error.empty()) {
        unsynced.push_back(std::move(job.target));
      } else {
        failures_.push_back(Failure{job.ticket, job.ticket, std::move(error)});
      }
    }
    // Files that come soon share the next sync.
    const auto deadline = std::chrono::steady_clock::now() + kGatherTime;
    // A job that arrives in time sends the loop back to do it, and the wait then starts afresh; a
    // steady trickle is cut off at 64 files.
    while (!stopping_ && jobs_.empty() && unsynced.size() < kGatherFiles) {
      if (wake_.wait_until(lockable, deadline) == std::cv_status::timeout) break;
    }
    if (stopping_) return;
    if (!jobs_.empty() && unsynced.size() < kGatherFiles) continue;
    // Every ticket up to `through` had its job done above: the sync covers it.
    const Ticket from = covered_ + 1;
    // With tickets 1 to 70 queued and no failed write, the loop stops after 64 files, the front
    // job is 65 and `through` is 64. The mutex is held from the last look at jobs_ to here, so an
    // empty queue means that every issued ticket had its job done.
    const Ticket through = jobs_.empty() ? issued_ : jobs_.front().ticket - 1;
    std::vector<std::string> batch = std::move(unsynced);
    unsynced.clear();
    lock.Unlock();
    std::string error = SyncBatch(batch);
    lock.Lock();
    if (!error.empty()) failures_.push_back(Failure{from, through, std::move(error)});
    covered_ = through;
  }
}

// Files go before folders, so a rename made durable by the folder's fsync finds its bytes already
// on disk. The set spares repeats: 64 files in one folder cost one fsync of it. The first error
// ends the batch.
std::string BackgroundWriter::SyncBatch(const std::vector<std::string>& paths) {
  std::set<std::string> folders;
  for (const std::string& path : paths) {
    if (std::string error = SyncPath(path, false); !error.empty()) return error;
    const auto slash = path.rfind('/');
    // "a.bin" gives ".", "/a.bin" gives "/", and "/x/y/a.bin" gives "/x/y".
    folders.insert(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
  }
  for (const std::string& folder : folders) {
    if (std::string error = SyncPath(folder, true); !error.empty()) return error;
  }
  return {};
}

}  // namespace platform
