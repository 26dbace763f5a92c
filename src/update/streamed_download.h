// StreamedDownload: one content file too large to hold in memory, fetched
// straight into a temporary file beside its cache path, with its MD5
// computed as the bytes arrive. Once the transfer is done, length() and
// md5() describe what the temporary file holds, and TakeFile() hands it over
// for its commit (rename into place). Dropped before that (a failed check, an
// abort, the flow going away), it removes its temporary file; one left by a
// kill has the atomic writes' temporary name, which the start-up sweep
// removes. Every transfer starts a fresh file: nothing is ever resumed.
//
//   auto download = StreamedDownload::Start(url, cachePath, record.s);
//   co_yield download->request();                 // a routine waits for the transfer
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
  // `expectedSize` > 0 bounds the file: a longer answer fails at once. The
  // transfer is sent; a temporary file that cannot be made fails it.
  static std::unique_ptr<StreamedDownload> Start(const std::string& url, const std::string& cachePath,
                                                 std::int64_t expectedSize);
  ~StreamedDownload();
  StreamedDownload(const StreamedDownload&) = delete;
  StreamedDownload& operator=(const StreamedDownload&) = delete;

  // What a routine yields to wait for the transfer.
  std::shared_ptr<platform::AsyncOperation> request() const { return request_; }
  bool isDone() const { return !request_ || request_->isDone(); }
  // Null once the transfer succeeded.
  std::optional<std::string> error() const;
  std::uint64_t length() const { return length_; }
  // Of the bytes received (once done).
  const std::string& md5();
  // The filled temporary file, for its commit; null before success.
  std::unique_ptr<platform::AtomicFile> TakeFile();

 private:
  StreamedDownload() = default;

  std::unique_ptr<platform::AtomicFile> file_;
  std::shared_ptr<platform::HttpRequest> request_;
  std::optional<std::string> startError_;
  platform::Md5 md5_;
  std::string md5Hex_;
  std::uint64_t length_ = 0;
};

}  // namespace VardelEngine
