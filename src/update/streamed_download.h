// StreamedDownload: one content file too large to hold in memory, fetched
// straight into a temporary file beside its cache path, with its MD5
// computed as the bytes arrive. Once the transfer is done, length() and
// md5() describe what the temporary file holds, and TakeFile() hands it over
// for its commit (rename into place).
//
// Without a resume key the temporary file has the atomic writes' name: it is
// removed when dropped, and one left by a kill goes with the start-up sweep.
// With one (the record's path and an MD5 fingerprint) the temporary file is
// named after both and outlives a failed transfer, the flow going away or a
// kill: the next download of the same path and fingerprint digests the bytes
// kept and asks only for the rest (a Range from the file's length). A 206
// must continue the file exactly (the HTTP request checks it); a 200 starts
// the file and its digest over. Kept bytes of another fingerprint of the same
// path are removed at the start, so nothing is carried across versions; the
// caller drops kept bytes it doubts with Discard() and checks the whole file.
//
// The file may grow to the larger of the list's size and the answer's
// Content-Length, within the HTTP layer's file maximum: a list that is
// wrong about the size does not refuse bytes whose fingerprint matches.
//
//   auto download = StreamedDownload::Start(url, cachePath, record.s, {record.p, record.m});
//   while (!download->isDone()) { download->Bound(); co_yield nullptr; }
//   download->Finish();
//   if (!download->error() && download->md5() == record.m) file = download->TakeFile();
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/atomic_file.h"
#include "platform/files/md5.h"
#include "platform/http/http_request.h"

namespace VardelEngine {

class StreamedDownload {
 public:
  struct ResumeKey {
    std::string p;
    std::string m;
  };

  // `listSize`: the file's size in the update list, the bound of an answer
  // without a Content-Length. The transfer is sent; a temporary file that
  // cannot be made fails it.
  static std::unique_ptr<StreamedDownload> Start(const std::string& url, const std::string& cachePath,
                                                 std::int64_t listSize, std::optional<ResumeKey> resume = {});
  // The kept temporary file's name for `key`.
  static std::string KeptName(const ResumeKey& key);
  ~StreamedDownload();
  StreamedDownload(const StreamedDownload&) = delete;
  StreamedDownload& operator=(const StreamedDownload&) = delete;

  bool isDone() const { return !request_ || request_->isDone(); }
  // Called between frames while the transfer runs: an answer without a
  // declared length that has passed the list's size is stopped.
  void Bound();
  // Once done: settles what the temporary file holds.
  void Finish();
  // Null once the transfer succeeded.
  std::optional<std::string> error() const;
  // The error when it was the disk's (the temporary file could not be made
  // or written), not the transfer's.
  std::optional<std::string> diskError() const;
  // Bytes the temporary file holds: kept from before, then as they arrive.
  std::uint64_t length() const { return length_; }
  // Kept bytes this download went on from (0: from the start).
  std::uint64_t resumedFrom() const { return resumedFrom_; }
  // Of the bytes held (once done).
  const std::string& md5();
  // The filled temporary file, for its commit; null before success.
  std::unique_ptr<platform::AtomicFile> TakeFile();
  // The bytes held are of no use for a later download: removed now.
  void Discard();
  // Whether a failed transfer's bytes may serve a later one: only a cut
  // answer of the resource itself, or none at all.
  bool Resumable() const;

 private:
  StreamedDownload() = default;

  // Opens the kept file for `key`, drops other fingerprints' files of the
  // path and digests what it holds; false with startError_ set.
  bool OpenKept(const std::string& cachePath, const ResumeKey& key);
  bool DigestKept();
  void RestartDigest();
  // An answer without a declared length has grown past the list's size.
  bool PastBound() const;

  std::unique_ptr<platform::AtomicFile> file_;
  std::shared_ptr<platform::HttpRequest> request_;

  std::optional<std::string> startError_;
  std::optional<std::string> doubt_;  // what the file holds is not what was counted
  std::string tempPath_;
  std::uint64_t listSize_ = 0;
  platform::Md5 md5_;
  std::string md5Hex_;
  std::uint64_t length_ = 0;
  std::uint64_t resumedFrom_ = 0;
  bool sawBody_ = false;
  bool kept_ = false;
};

}  // namespace VardelEngine
