// ContentUpdateChain: the files of one content update on their way from the
// content servers into the cache manifest. Every file is in exactly one place:
//
//   queued      waiting for its download; the front goes next
//   in flight   being downloaded: up to the update's concurrency at once
//               (1 keeps the list's order: the next starts once one is in)
//   waiting     checked bytes handed to the background writer, whose write
//               or sync has not come back yet
//   recorded    on disk; the caller sets it in the cache manifest
//   held        by a dialog: its download failed as often as a file may, or
//               its write or sync failed
//
// Retry rules. A failed download goes back to the front of the queue with
// its attempt count raised (odd counts go to the second content server)
// until the count passes the maximum; then the file is held and the player
// asked. A failed write or sync is no download attempt: the file is held for
// a storage dialog. While a dialog is open nothing new starts and every
// further failure joins the open one, so one fault asks once. The dialog's
// Retry (Resume) writes again what is still in memory, queues the rest of
// the held files and starts every file not recorded from its first attempt;
// a write already on its way then that fails is tried again with them.
//
//   chain.Begin(files, 4, false);
//   while (auto record = chain.TakeNext()) Request(record, chain.AttemptsOf(record->p));
//   ...completions: chain.Fetched(record, path, bytes), chain.FetchFailed(record), ...
//   ...each frame: for (auto& record : chain.Settle().recorded) Record(record);
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "loader/unpack_assets_data.h"
#include "platform/files/background_writer.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API ContentUpdateChain {
 public:
  // Idle: no update. Confirming: the files are queued and the player is
  // asked whether to download them. AskingRetry, AskingStorage: a dialog
  // for a file that failed its downloads, or for a failed write, is open.
  enum class State { Idle, Confirming, Running, AskingRetry, AskingStorage };
  // What follows a failed download: the file goes again at once, the player
  // is asked, or the file joins a dialog that is already open.
  enum class AfterFailure { RetryNow, AskPlayer, JoinDialog };
  using Record = std::shared_ptr<UnpackAssetsData>;
  using Bytes = platform::BackgroundWriter::Bytes;

  // Checked bytes waiting for the disk past which the next download waits.
  static constexpr std::size_t kWriteBehindBytes = std::size_t{16} << 20;

  ContentUpdateChain() = default;
  ContentUpdateChain(const ContentUpdateChain&) = delete;
  ContentUpdateChain& operator=(const ContentUpdateChain&) = delete;

  // Queues `files` in order; from Idle only. `retryMax`: failed attempts a
  // file may have before the player is asked; `concurrency`: files in
  // flight at once (below 1 counts as 1).
  void Begin(std::vector<Record> files, std::int32_t retryMax, bool confirmFirst, std::int32_t concurrency = 1);
  void Confirm();
  // Back to Idle, whatever is left (the update ended; files waiting for the
  // disk are not recorded).
  void Reset(const std::string& why);

  // Moves the next file into flight, or none when no file may start now.
  Record TakeNext();
  // The same for one queued file out of turn; false when it may not start.
  bool Take(const Record& record);
  bool InFlight(const Record& record) const;
  // Failed downloads of the file since the update or the last Retry.
  std::int32_t AttemptsOf(const std::string& p) const;

  // A download in flight came back. False (nothing changes) for a record
  // that is not in flight. Fetched: checked bytes to write to `path`;
  // Placed: a file already at `path`, to sync.
  bool Fetched(const Record& record, std::string path, Bytes bytes);
  bool Placed(const Record& record, std::string path);
  AfterFailure FetchFailed(const Record& record);
  // The bytes could not be put in place (`bytes`, when still at hand, are
  // written again on Retry). True when the caller must open the storage dialog.
  bool StoreFailed(const Record& record, const std::string& path, Bytes bytes, const std::string& error);

  struct Settled {
    std::vector<Record> recorded;  // on disk now, in the order they settled
    bool askStorage = false;       // a write failed: open the storage dialog
  };
  // Takes the writer's verdicts that have come in.
  Settled Settle();
  // A dialog's Retry.
  void Resume();

  State state() const { return state_; }
  // Every file is recorded.
  bool finished() const { return state_ == State::Running && recorded_ == total_; }
  const std::deque<Record>& queue() const { return queue_; }
  const std::vector<Record>& inFlight() const { return inFlight_; }
  std::size_t total() const { return total_; }
  std::size_t recorded() const { return recorded_; }
  std::size_t waiting() const { return waiting_.size(); }
  std::size_t held() const { return held_.size(); }
  // Sum of `s` over the recorded files, and over the files not recorded.
  std::int64_t recordedBytes() const { return recordedBytes_; }
  std::int64_t bytesLeft() const { return totalBytes_ - recordedBytes_; }
  // Sum of `s` over the files waiting for the disk.
  std::int64_t settlingBytes() const;
  // The error of the write or sync that opened the storage dialog.
  const std::string& storageError() const { return storageError_; }

  // Recorded + in flight + waiting + queued + held = total.
  bool CountsAddUp() const;
  // Logs an error line when they do not, and aborts in debug builds.
  void CheckCounts() const;

 private:
  struct Waiting {
    platform::BackgroundWriter::Ticket ticket;
    Record record;
    std::string path;
    Bytes bytes;          // kept for a second write; null for a file synced in place
    std::uint32_t round;  // the Retry count when it was handed over
  };
  struct Held {
    Record record;
    std::string path;
    Bytes bytes;  // a failed write with its bytes: Retry writes them again
  };

  static const char* StateName(State state);
  void ChangeState(State next, const std::string& why);
  bool Accepting() const { return state_ == State::Running; }
  bool Room() const;
  // Takes `record` out of flight; false when it was not there.
  bool Land(const Record& record);
  void Hold(Held held);
  // A held file back on its way: written again, or queued when its bytes are gone.
  void Retry(Held file);
  void Write(Record record, std::string path, Bytes bytes);
  platform::BackgroundWriter& Writer();

  State state_ = State::Idle;
  std::int32_t retryMax_ = 0;
  std::size_t concurrency_ = 1;
  std::deque<Record> queue_;
  std::vector<Record> inFlight_;
  std::deque<Waiting> waiting_;
  std::vector<Held> held_;
  std::size_t recorded_ = 0;
  std::size_t total_ = 0;
  std::int64_t recordedBytes_ = 0;
  std::int64_t totalBytes_ = 0;
  std::size_t waitingBytes_ = 0;
  std::unordered_map<std::string, std::int32_t> attempts_;
  std::string storageError_;
  // Dialogs answered: a write handed over before the last Retry that fails
  // after it is part of that retry, and tried once more without asking.
  std::uint32_t round_ = 0;
  std::unique_ptr<platform::BackgroundWriter> writer_;
};

}  // namespace VardelEngine
