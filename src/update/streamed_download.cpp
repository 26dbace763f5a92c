#include "update/streamed_download.h"

#include <array>
#include <string_view>

#include "platform/main_thread.h"

namespace VardelEngine {

std::unique_ptr<StreamedDownload> StreamedDownload::Start(const std::string& url, const std::string& cachePath,
                                                          std::int64_t listSize) {
  VARDEL_MAIN_THREAD_ONLY();
  std::unique_ptr<StreamedDownload> download(new StreamedDownload());
  download->listSize_ = listSize > 0 ? static_cast<std::uint64_t>(listSize) : 0;
  std::string error;
  download->file_ = platform::AtomicFile::Create(cachePath, &error);
  if (!download->file_) {
    download->startError_ = error;
    return download;
  }
  download->tempPath_ = download->file_->tempPath();
  // No expected size: the answer's Content-Length and the file maximum bound it.
  auto request = platform::HttpRequest::GetToFile(url, download->tempPath_);
  StreamedDownload* self = download.get();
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

bool StreamedDownload::PastBound() const {
  return listSize_ > 0 && length_ > listSize_ && request_ && !request_->GetResponseHeader("Content-Length");
}

void StreamedDownload::Bound() {
  if (!isDone() && PastBound()) request_->Abort();
}

std::optional<std::string> StreamedDownload::error() const {
  if (startError_) return startError_;
  if (!request_->isDone()) return "the transfer is still running";
  // Also when the whole answer came within one frame.
  if (PastBound())
    return "the answer passed the list's " + std::to_string(listSize_) + " bytes without a declared length";
  return request_->error();
}

std::optional<std::string> StreamedDownload::diskError() const {
  if (startError_) return startError_;
  std::optional<std::string> failure = error();
  if (!failure || !request_->isDone()) return std::nullopt;
  // The request's wording for its own file failing.
  static constexpr std::array<std::string_view, 3> kFileFailures = {"Cannot open ", "Failed writing to ",
                                                                    "Cannot rewrite "};
  for (const std::string_view prefix : kFileFailures) {
    if (failure->starts_with(std::string(prefix) + tempPath_)) return failure;
  }
  return std::nullopt;
}

const std::string& StreamedDownload::md5() {
  if (md5Hex_.empty() && isDone()) md5Hex_ = md5_.HexDigest();
  return md5Hex_;
}

std::unique_ptr<platform::AtomicFile> StreamedDownload::TakeFile() {
  if (error()) return nullptr;
  return std::move(file_);
}

}  // namespace VardelEngine
