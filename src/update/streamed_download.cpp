/*
 * Downloads into an atomic write's temporary file and hashes the bytes on the way. Start opens the
 * file, points the request at its path and hooks in an observer that feeds the MD5 and the length;
 * the caller waits on request(), checks error() and then takes the file.
 */
#include "update/streamed_download.h"

namespace VardelEngine {

std::unique_ptr<StreamedDownload> StreamedDownload::Start(const std::string& url, const std::string& cachePath,
                                                          std::int64_t expectedSize) {
  std::unique_ptr<StreamedDownload> download(new StreamedDownload());
  std::string error;
  download->file_ = platform::AtomicFile::Create(cachePath, &error);
  if (!download->file_) {
    download->startError_ = error;
    return download;
  }
  auto request = platform::HttpRequest::GetToFile(url, download->file_->tempPath());
  if (expectedSize > 0) request->ExpectFileSize(static_cast<std::uint64_t>(expectedSize));
  StreamedDownload* self = download.get();
  // The raw pointer holds because moving the unique_ptr does not move the object, and the
  // destructor aborts the request before the members go.
  request->SetBodyObserver([self](const std::uint8_t* data, std::size_t size) {
    self->md5_.Update(data, size);
    self->length_ += size;
  });
  request->Send();
  download->request_ = std::move(request);
  return download;
}

StreamedDownload::~StreamedDownload() {
  // Aborted first, so the request lets go of the file before it goes.
  if (request_) request_->Abort();
}

std::optional<std::string> StreamedDownload::error() const {
  // Tested first: after a failed start request_ is null.
  if (startError_) return startError_;
  if (!request_->isDone()) return "the transfer is still running";
  return request_->error();
}

const std::string& StreamedDownload::md5() {
  // The digest is taken once and kept; while the transfer runs the result is empty.
  if (md5Hex_.empty() && isDone()) md5Hex_ = md5_.HexDigest();
  return md5Hex_;
}

std::unique_ptr<platform::AtomicFile> StreamedDownload::TakeFile() {
  if (error()) return nullptr;
  return std::move(file_);
}

}  // namespace VardelEngine
