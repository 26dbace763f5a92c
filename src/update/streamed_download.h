// StreamedDownload: one content file too large to hold in memory, fetched
// straight into a temporary file beside its cache path, with its MD5
// computed as the bytes arrive. Once the transfer is done, length() and
// md5() describe what the temporary file holds, and TakeFile() hands it over
// for its commit (rename into place). Dropped before that (a failed check, an
// abort, the flow going away), it removes its temporary file; one left by a
// kill has the atomic writes' temporary name, which the start-up sweep
// removes. Every transfer starts a fresh file: nothing is ever resumed.
//
// The file may grow to the larger of the list's size and the answer's
// Content-Length, within the HTTP layer's file maximum: a list that is
// wrong about the size does not refuse bytes whose fingerprint matches.
//
//   auto download = StreamedDownload::Start(url, cachePath, record.s);
//   while (!download->isDone()) { download->Bound(); co_yield nullptr; }
//   if (!download->error() && download->md5() == record.m) file = download->TakeFile();
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "platform/http_request.h"
#include "platform/md5.h"

namespace VardelEngine {

class StreamedDownload {
 public:
  // `listSize`: the file's size in the update list, the bound of an answer
  // without a Content-Length. The transfer is sent; a temporary file that
  // cannot be made fails it.
  static std::unique_ptr<StreamedDownload> Start(const std::string& url, const std::string& cachePath,
                                                 std::int64_t listSize);
  ~StreamedDownload();
  StreamedDownload(const StreamedDownload&) = delete;
  StreamedDownload& operator=(const StreamedDownload&) = delete;

  bool isDone() const { return !request_ || request_->isDone(); }
  // Called between frames while the transfer runs: an answer without a
  // declared length that has passed the list's size is stopped.
  void Bound();
  // Null once the transfer succeeded.
  std::optional<std::string> error() const;
  // The error when it was the disk's (the temporary file could not be made
  // or written), not the transfer's.
  std::optional<std::string> diskError() const;
  std::uint64_t length() const { return length_; }
  // Of the bytes received (once done).
  const std::string& md5();
  // The filled temporary file, for its commit; null before success.
  std::unique_ptr<platform::AtomicFile> TakeFile();

 private:
  StreamedDownload() = default;

  std::unique_ptr<platform::AtomicFile> file_;
  std::shared_ptr<platform::HttpRequest> request_;
  // An answer without a declared length has grown past the list's size.
  bool PastBound() const;

  std::optional<std::string> startError_;
  std::string tempPath_;
  std::uint64_t listSize_ = 0;
  platform::Md5 md5_;
  std::string md5Hex_;
  std::uint64_t length_ = 0;
};

}  // namespace VardelEngine
