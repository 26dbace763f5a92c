#include "update/streamed_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/files/data_file.h"
#include "platform/system/main_thread.h"

namespace VardelEngine {
namespace {

constexpr std::string_view kKeptPrefix = ".vardel-part-";

// The path's part of a kept file's name: its neighbours of other fingerprints share it.
std::string KeptPrefix(const std::string& p) {
  return std::string(kKeptPrefix) + platform::Md5::Hex(p).substr(0, 16) + "-";
}

std::optional<std::uint64_t> FileLength(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

std::string StreamedDownload::KeptName(const ResumeKey& key) {
  // Both the path and the fingerprint: bytes of another version never match.
  return KeptPrefix(key.p) + platform::Md5::Hex(key.p + '\n' + key.m);
}

std::unique_ptr<StreamedDownload> StreamedDownload::Start(const std::string& url, const std::string& cachePath,
                                                          std::int64_t listSize, std::optional<ResumeKey> resume) {
  VARDEL_MAIN_THREAD_ONLY();
  std::unique_ptr<StreamedDownload> download(new StreamedDownload());
  download->listSize_ = listSize > 0 ? static_cast<std::uint64_t>(listSize) : 0;
  if (resume) {
    if (!download->OpenKept(cachePath, *resume)) return download;
  } else {
    std::string error;
    download->file_ = platform::AtomicFile::Create(cachePath, &error);
    if (!download->file_) {
      download->startError_ = error;
      return download;
    }
    download->tempPath_ = download->file_->tempPath();
  }
  // Every byte is there already: only the checks are left.
  if (download->listSize_ > 0 && download->resumedFrom_ >= download->listSize_) return download;
  // No expected size: the answer's Content-Length and the file maximum bound it.
  auto request = platform::HttpRequest::GetToFile(url, download->tempPath_);
  if (download->resumedFrom_ > 0)
    request->SetRequestHeader("Range", "bytes=" + std::to_string(download->resumedFrom_) + "-");
  StreamedDownload* self = download.get();
  request->SetBodyObserver([self](const std::uint8_t* data, std::size_t size) {
    if (!self->sawBody_) {
      self->sawBody_ = true;
      // The whole resource instead of the rest: the request starts the file over.
      if (self->resumedFrom_ > 0 && self->request_->responseCode() != 206) self->RestartDigest();
    }
    self->md5_.Update(data, size);
    self->length_ += size;
  });
  request->Send();
  download->request_ = std::move(request);
  return download;
}

bool StreamedDownload::OpenKept(const std::string& cachePath, const ResumeKey& key) {
  const std::string name = KeptName(key);
  std::string error;
  file_ = platform::AtomicFile::OpenKept(cachePath, name, &error);
  if (!file_) {
    startError_ = error;
    return false;
  }
  kept_ = true;
  tempPath_ = file_->tempPath();
  const std::string prefix = KeptPrefix(key.p);
  const std::string folder = std::filesystem::path(tempPath_).parent_path().string();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string other = it->path().filename().string();
    if (other != name && other.starts_with(prefix)) ::unlinkat(file_->folder().fd(), other.c_str(), 0);
  }
  if (!DigestKept()) {
    // Unreadable or changing under us: start over.
    if (::truncate(tempPath_.c_str(), 0) != 0) {
      startError_ = "Cannot rewrite " + tempPath_ + ": " + std::strerror(errno);
      return false;
    }
    RestartDigest();
  }
  resumedFrom_ = length_;
  return true;
}

bool StreamedDownload::DigestKept() {
  const int fd = platform::OpenDataFile(tempPath_, O_RDONLY);
  if (fd < 0) return false;
  std::vector<char> buffer(std::size_t{256} << 10);
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    md5_.Update(buffer.data(), static_cast<std::size_t>(n));
    length_ += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return ok && FileLength(tempPath_) == length_;
}

void StreamedDownload::RestartDigest() {
  (void)md5_.HexDigest();  // ends the run: the next Update starts a new one
  length_ = 0;
}

StreamedDownload::~StreamedDownload() {
  // Aborted first, so the request lets go of the file before it goes.
  if (request_) request_->Abort();
  // A kept file without a byte serves nothing.
  if (file_ && kept_ && FileLength(tempPath_).value_or(0) == 0) file_->Discard();
}

bool StreamedDownload::PastBound() const {
  return listSize_ > 0 && length_ > listSize_ && request_ && !request_->GetResponseHeader("Content-Length");
}

void StreamedDownload::Bound() {
  if (!isDone() && PastBound()) request_->Abort();
}

void StreamedDownload::Finish() {
  if (!isDone() || startError_) return;
  // A ranged request answered in full without a body byte: the request emptied the file.
  if (request_ && resumedFrom_ > 0 && !sawBody_ && request_->responseCode() != 206) RestartDigest();
  if (FileLength(tempPath_) != length_) {
    doubt_ = tempPath_ + " does not hold the " + std::to_string(length_) + " bytes counted";
  }
}

std::optional<std::string> StreamedDownload::error() const {
  if (startError_) return startError_;
  if (!isDone()) return "the transfer is still running";
  if (doubt_) return doubt_;
  if (!request_) return std::nullopt;
  // Also when the whole answer came within one frame.
  if (PastBound())
    return "the answer passed the list's " + std::to_string(listSize_) + " bytes without a declared length";
  return request_->error();
}

std::optional<std::string> StreamedDownload::diskError() const {
  if (startError_) return startError_;
  std::optional<std::string> failure = error();
  if (!failure || !request_ || !request_->isDone()) return std::nullopt;
  // The request's wording for its own file failing.
  static constexpr std::array<std::string_view, 3> kFileFailures = {"Cannot open ", "Failed writing to ",
                                                                    "Cannot rewrite "};
  for (const std::string_view prefix : kFileFailures) {
    if (failure->starts_with(std::string(prefix) + tempPath_)) return failure;
  }
  return std::nullopt;
}

bool StreamedDownload::Resumable() const {
  if (!kept_ || startError_ || doubt_ || PastBound() || diskError()) return false;
  if (!request_) return true;
  const long status = request_->responseCode();
  return status == 0 || status == 200 || status == 206;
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

void StreamedDownload::Discard() {
  if (file_) file_->Discard();
  file_.reset();
}

}  // namespace VardelEngine
