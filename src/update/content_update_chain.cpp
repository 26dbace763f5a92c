/*
 * Keeps the books of a content update: where each file stands and when the player has to be asked.
 * TakeNext or Take moves a record from queue_ to inFlight_, Fetched or Placed moves it on to
 * waiting_, and Settle counts it as recorded once the writer reports success. A failed file
 * returns to queue_, is written again or rests in held_ until Resume. Between calls each record is
 * in one place only, which CheckCounts tests against the total. The caller does the fetching and
 * the asking, and calls Settle again while writes are under way.
 */
#include "update/content_update_chain.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/logger_helper.h"
#include "platform/system/main_thread.h"

namespace VardelEngine {

const char* ContentUpdateChain::StateName(State state) {
  switch (state) {
    case State::Idle:
      return "idle";
    case State::Confirming:
      return "confirming";
    case State::Running:
      return "running";
    case State::AskingRetry:
      return "asking to retry";
    case State::AskingStorage:
      return "asking about storage";
  }
  return "?";
}

// Every later change of state goes through here, which keeps the log complete.
void ContentUpdateChain::ChangeState(State next, const std::string& why) {
  LoggerHelper::Debug(fmt::format("ContentUpdateChain: {} -> {} ({})", StateName(state_), StateName(next), why));
  state_ = next;
}

// Null records are left out and not counted in total_. The byte sum is not cleared here: it starts
// from the zero Reset leaves, and Reset is also the way back to Idle.
void ContentUpdateChain::Begin(std::vector<Record> files, std::int32_t retryMax, bool confirmFirst,
                               std::int32_t concurrency) {
  VARDEL_MAIN_THREAD_ONLY();
  if (state_ != State::Idle) {
    LoggerHelper::Error("ContentUpdateChain--->>an update is running; the new one is refused");
    return;
  }
  retryMax_ = retryMax;
  // At least one: 0 would leave Room false for good, and a negative number would become a huge one
  // in the cast.
  concurrency_ = static_cast<std::size_t>(std::max(concurrency, 1));
  queue_.clear();
  for (Record& record : files) {
    if (!record) continue;
    totalBytes_ += record->s;
    queue_.push_back(std::move(record));
  }
  total_ = queue_.size();
  ChangeState(confirmFirst ? State::Confirming : State::Running,
              concurrency_ == 1 ? fmt::format("{} files, {} bytes", total_, totalBytes_)
                                : fmt::format("{} files, {} bytes, {} at once", total_, totalBytes_, concurrency_));
}

void ContentUpdateChain::Confirm() {
  // In any other state the call does nothing, so a repeated confirmation is harmless.
  if (state_ == State::Confirming) ChangeState(State::Running, "the player confirmed");
}

void ContentUpdateChain::Reset(const std::string& why) {
  // The writer first: its destructor waits for the write under way.
  writer_.reset();
  queue_.clear();
  inFlight_.clear();
  waiting_.clear();
  held_.clear();
  attempts_.clear();
  recorded_ = total_ = waitingBytes_ = 0;
  recordedBytes_ = totalBytes_ = 0;
  storageError_.clear();
  if (state_ != State::Idle) ChangeState(State::Idle, why);
}

// The byte limit is tested before a file is taken and leaves out files in flight, so the waiting
// bytes can pass it. A single file larger than the limit can still be taken when nothing waits.
bool ContentUpdateChain::Room() const {
  return Accepting() && inFlight_.size() < concurrency_ && waitingBytes_ <= kWriteBehindBytes;
}

// Null means either no room now or an empty queue.
ContentUpdateChain::Record ContentUpdateChain::TakeNext() {
  if (!Room() || queue_.empty()) return nullptr;
  Record record = std::move(queue_.front());
  queue_.pop_front();
  inFlight_.push_back(record);
  return record;
}

// Takes one particular record out of turn, under the same limits as TakeNext. False leaves the
// queue as it was.
bool ContentUpdateChain::Take(const Record& record) {
  if (!Room()) return false;
  const auto it = std::find(queue_.begin(), queue_.end(), record);
  if (it == queue_.end()) return false;
  queue_.erase(it);
  inFlight_.push_back(record);
  return true;
}

bool ContentUpdateChain::InFlight(const Record& record) const {
  return std::find(inFlight_.begin(), inFlight_.end(), record) != inFlight_.end();
}

// Counts failed fetches since the update began or was last resumed, so it is 0 during a first try.
std::int32_t ContentUpdateChain::AttemptsOf(const std::string& p) const {
  const auto it = attempts_.find(p);
  return it == attempts_.end() ? 0 : it->second;
}

// The four reports of a fetch, Fetched, Placed, FetchFailed and StoreFailed, pass through here
// first. Removing the record makes a second report of it fail, so no file is counted twice, and an
// answer that arrives after Reset is turned away as well.
bool ContentUpdateChain::Land(const Record& record) {
  const auto it = std::find(inFlight_.begin(), inFlight_.end(), record);
  if (it == inFlight_.end()) {
    if (record) LoggerHelper::Warning("ContentUpdateChain--->>" + record->p + " came back but is not in flight");
    return false;
  }
  inFlight_.erase(it);
  return true;
}

// Made at the first write. Settle takes a missing writer to mean that nothing is waiting.
platform::BackgroundWriter& ContentUpdateChain::Writer() {
  if (!writer_) writer_ = std::make_unique<platform::BackgroundWriter>();
  return *writer_;
}

void ContentUpdateChain::Write(Record record, std::string path, Bytes bytes) {
  // Null bytes mean the file already stands at its path and only needs a sync; it adds nothing to
  // the bytes in memory.
  waitingBytes_ += bytes ? bytes->size() : 0;
  const platform::BackgroundWriter::Ticket ticket = bytes ? Writer().Write(path, bytes) : Writer().Sync(path);
  // The bytes are kept until the verdict, so a failed write can be repeated without a download.
  // round_ tells Settle whether the player has pressed retry since.
  waiting_.push_back(Waiting{ticket, std::move(record), std::move(path), std::move(bytes), round_});
}

bool ContentUpdateChain::Fetched(const Record& record, std::string path, Bytes bytes) {
  if (!Land(record)) return false;
  Write(record, std::move(path), std::move(bytes));
  return true;
}

bool ContentUpdateChain::Placed(const Record& record, std::string path) {
  if (!Land(record)) return false;
  Write(record, std::move(path), nullptr);
  return true;
}

void ContentUpdateChain::Hold(Held held) { held_.push_back(std::move(held)); }

ContentUpdateChain::AfterFailure ContentUpdateChain::FetchFailed(const Record& record) {
  if (!Land(record)) return AfterFailure::JoinDialog;
  // Counted even when the chain is not accepting files. Resume clears the counts.
  const std::int32_t attempts = ++attempts_[record->p];
  if (!Accepting()) {
    Hold(Held{record, {}, nullptr});
    return AfterFailure::JoinDialog;
  }
  if (attempts <= retryMax_) {
    // At the front, so TakeNext hands out this file next. With retryMax_ 2, the first and second
    // failures come here and the third asks the player.
    queue_.push_front(record);
    return AfterFailure::RetryNow;
  }
  Hold(Held{record, {}, nullptr});
  ChangeState(State::AskingRetry, record->p + " failed " + std::to_string(attempts) + " times");
  return AfterFailure::AskPlayer;
}

bool ContentUpdateChain::StoreFailed(const Record& record, const std::string& path, Bytes bytes,
                                     const std::string& error) {
  // False covers both an unknown record and a file that is held without a new question; true means
  // the caller has to ask about storage.
  if (!Land(record)) return false;
  Hold(Held{record, path, std::move(bytes)});
  if (!Accepting()) return false;
  storageError_ = error;
  ChangeState(State::AskingStorage, record->p + ": " + error);
  return true;
}

ContentUpdateChain::Settled ContentUpdateChain::Settle() {
  Settled settled;
  if (!writer_) return settled;
  std::vector<Held> again;  // after the loop: a new write grows waiting_
  // The writer settles its tickets in the order they were issued.
  while (!waiting_.empty()) {
    Waiting& file = waiting_.front();
    const std::optional<platform::BackgroundWriter::Verdict> verdict = writer_->Check(file.ticket);
    // Nothing behind an unsettled ticket can be settled either, so the rest waits for a later
    // call.
    if (!verdict) break;
    // Subtracted whatever the verdict, and before the bytes are moved out below. A repeated write
    // adds them again.
    waitingBytes_ -= file.bytes ? file.bytes->size() : 0;
    if (verdict->ok) {
      ++recorded_;
      recordedBytes_ += file.record->s;
      settled.recorded.push_back(std::move(file.record));
    } else if (file.round != round_ && Accepting()) {
      // Not written, or its bytes may not survive a crash: not recorded.
      LoggerHelper::Error("WriteBytes--->>" + verdict->error + " (tried again with the retry)");
      // This write was issued before the last Resume, so that retry covers it without a new
      // question. If two writes of round 0 fail and the player presses retry after the first, the
      // second is repeated in round 1; should it fail again there, the player is asked.
      again.push_back(Held{std::move(file.record), std::move(file.path), std::move(file.bytes)});
    } else {
      LoggerHelper::Error("WriteBytes--->>" + verdict->error);
      if (Accepting()) {
        storageError_ = verdict->error;
        // Reads the record's path, so it has to come before Hold, which moves the record away.
        ChangeState(State::AskingStorage, file.record->p + ": " + verdict->error);
        settled.askStorage = true;
      }
      Hold(Held{std::move(file.record), std::move(file.path), std::move(file.bytes)});
    }
    waiting_.pop_front();
  }
  for (Held& file : again) Retry(std::move(file));
  return settled;
}

// Only a file whose bytes are still in memory is written again. One without them, such as a placed
// file whose sync failed, has to be fetched anew.
void ContentUpdateChain::Retry(Held file) {
  if (file.bytes) {
    Write(std::move(file.record), std::move(file.path), std::move(file.bytes));
  } else {
    // Going to the front reverses the order of several calls, which is why Resume walks backwards:
    // with A and B held and C queued, B is pushed first, then A, giving A, B, C.
    queue_.push_front(std::move(file.record));
  }
}

void ContentUpdateChain::Resume() {
  if (state_ != State::AskingRetry && state_ != State::AskingStorage) return;
  // Raised before the held files are written again, so their writes carry the new round and a new
  // failure asks the player again.
  ++round_;
  // Each file gets its full number of retries again.
  attempts_.clear();
  std::vector<Held> held = std::move(held_);
  held_.clear();
  // Held files were taken before the queued ones: they go first, in order.
  for (auto it = held.rbegin(); it != held.rend(); ++it) Retry(std::move(*it));
  storageError_.clear();
  ChangeState(State::Running, "retry pressed");
}

// Adds up record sizes, not buffers, so files that only wait for a sync count here although
// waitingBytes_ leaves them out.
std::int64_t ContentUpdateChain::settlingBytes() const {
  std::int64_t bytes = 0;
  for (const Waiting& file : waiting_) bytes += file.record->s;
  return bytes;
}

// For example, 4 recorded, 2 in flight, 1 waiting, 3 queued and 0 held add up to a total of 10.
// Inside Settle the sum can be short for a moment, while files to repeat are in its local list.
bool ContentUpdateChain::CountsAddUp() const {
  return recorded_ + inFlight_.size() + waiting_.size() + queue_.size() + held_.size() == total_;
}

void ContentUpdateChain::CheckCounts() const {
  if (CountsAddUp()) return;
  const std::string line = fmt::format(
      "ContentUpdateChain--->>files lost: {} recorded + {} in flight + {} waiting + {} queued + {} held != {}",
      recorded_, inFlight_.size(), waiting_.size(), queue_.size(), held_.size(), total_);
  LoggerHelper::Error(line);
#ifndef NDEBUG
  // Debug builds stop here, with the line on stderr as well; with NDEBUG the mismatch is only
  // logged and the update goes on.
  std::fprintf(stderr, "%s\n", line.c_str());
  std::abort();
#endif
}

}  // namespace VardelEngine
