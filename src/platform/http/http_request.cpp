/*
 * Builds, runs and judges one libcurl transfer whose body goes to memory or to the end of a file.
 * Send configures the curl handle and passes the request to the HTTP client, and curl then calls
 * OnHeader and OnBody as the answer arrives. BeginBody decides at the first body byte whether the
 * answer is acceptable; accepted bytes go to WriteToFile or AppendToMemory. Refusals wait in
 * headerError_ and bodyError_ until Verdict weighs them against curl's result and the status.
 * Succeed and Fail lead to Done, and both leave the file closed.
 */
#include "platform/http/http_request.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <limits>

#include "platform/bundle/asset_bundle.h"
#include "platform/files/data_file.h"
#include "platform/http/http_client.h"
#include "platform/http/http_form.h"
#include "platform/http/percent_encoding.h"
#include "platform/media/texture2d.h"
#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"
#include "platform/system/trim.h"

namespace platform {
namespace {

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter too: tolower is undefined for a negative char, which a non-ASCII byte can be.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The whole text must be digits that fit 64 bits: "200" gives 200, while "", "12a" and "+5" give
// nullopt. from_chars stops at the first non-digit without an error, hence the test that it
// reached the end.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Callers pass URLs as they build them (spaces, non-ASCII path parts); curl
// wants them escaped. Characters that already belong to a URL stay as they are.
std::string EscapeForTransfer(std::string_view url) {
  // '%' is kept, so an escape the caller already wrote is not escaped twice: "a%20b c" becomes
  // "a%20b%20c".
  return PercentEncode(url, [](unsigned char byte) {
    return byte > 0x20 && byte < 0x7F &&
           std::string_view(R"("<>\^`{|})").find(static_cast<char>(byte)) == std::string_view::npos;
  });
}

struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total;  // "*": unknown
};

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*"), with FIRST <= LAST < TOTAL.
std::optional<ContentRange> ParseContentRange(std::string_view text) {
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  // For "bytes 100-199/500" the rest is "100-199/500": the dash is at 3 and the slash at 7, which
  // gives first 100, last 199 and total 500. With the slash before the dash, the length passed to
  // substr for the last number would wrap around.
  const auto dash = text.find('-');
  const auto slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  const auto first = ParseNumber(text.substr(0, dash));
  const auto last = ParseNumber(text.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  if (const std::string_view total = text.substr(slash + 1); total != "*") {
    range.total = ParseNumber(total);
    if (!range.total || *last >= *range.total) return std::nullopt;
  }
  return range;
}

const char* MethodName(HttpRequest::Method method) {
  switch (method) {
    case HttpRequest::Method::Get:
      return "GET";
    case HttpRequest::Method::Post:
      return "POST";
    case HttpRequest::Method::Head:
      return "HEAD";
  }
  return "?";
}

// libcurl is C: an exception must not unwind through its frames. It becomes
// the transfer's error instead (0 bytes taken ends the transfer).
template <typename Step>
std::size_t CatchForCurl(std::optional<std::string>& error, Step step) noexcept {
  try {
    return step();
  } catch (const std::exception& e) {
    // Building the text allocates and can throw again. The error is then left empty, and Verdict
    // falls back to curl's own text for the ended transfer.
    try {
      error = std::string("The transfer failed: ") + e.what();
    } catch (...) {
      error.reset();
    }
  } catch (...) {
    error.reset();
  }
  return 0;
}

}  // namespace

HttpRequest::HttpRequest(Method method, std::string url)
    : method_(method), url_(std::move(url)), options_(HttpClient::Defaults()) {
  VARDEL_MAIN_THREAD_ONLY();
}

// The client is told to detach before the curl handle is freed, and the handle goes before the
// header list, because curl uses that list without copying it. A request that reached Done has
// closed its file already.
HttpRequest::~HttpRequest() {
  if (client_) client_->Detach(this);
  if (state_ != State::Done) AbandonFile();
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
  curl_slist_free_all(static_cast<curl_slist*>(headerList_));
}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url) {
  VARDEL_MAIN_THREAD_ONLY();
  return std::shared_ptr<HttpRequest>(new HttpRequest(Method::Get, std::move(url)));
}

std::shared_ptr<HttpRequest> HttpRequest::Post(std::string url, const HttpForm& form) {
  VARDEL_MAIN_THREAD_ONLY();
  auto request = std::shared_ptr<HttpRequest>(new HttpRequest(Method::Post, std::move(url)));
  request->postBody_ = form.Encode();
  return request;
}

std::shared_ptr<HttpRequest> HttpRequest::Head(std::string url) {
  VARDEL_MAIN_THREAD_ONLY();
  return std::shared_ptr<HttpRequest>(new HttpRequest(Method::Head, std::move(url)));
}

std::shared_ptr<HttpRequest> HttpRequest::GetToFile(std::string url, std::string path) {
  VARDEL_MAIN_THREAD_ONLY();
  auto request = std::shared_ptr<HttpRequest>(new HttpRequest(Method::Get, std::move(url)));
  request->filePath_ = std::move(path);
  // Opened now, so a file that cannot be written fails before anything is
  // sent; a file made here is removed again unless a byte reaches it.
  int fd = OpenDataFile(request->filePath_, O_WRONLY | O_APPEND);
  // Opening without O_CREAT first shows whether the file was there. O_EXCL then sets createdFile_
  // only if this call made the file, so AbandonFile does not remove one that appeared in between.
  if (fd < 0 && errno == ENOENT) {
    fd = OpenDataFile(request->filePath_, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0644);
    request->createdFile_ = fd >= 0;
  }
  request->fd_ = fd;
  if (fd < 0) {
    request->Fail("Cannot open " + request->filePath_ + " for writing: " + std::strerror(errno));
    return request;
  }
  struct stat info {};
  // Appending starts at the present length: with 100 bytes on disk, the answer's first byte
  // becomes byte 100, and a 206 has to begin there.
  if (::fstat(fd, &info) == 0) request->fileStart_ = static_cast<std::uint64_t>(info.st_size);
  return request;
}

// A second value for a name replaces the first and keeps its place. Headers must not change after
// Send: curl has its own list by then, while SentRange still reads this one when the answer
// arrives.
void HttpRequest::SetRequestHeader(std::string name, std::string value) {
  for (auto& [existing, existingValue] : requestHeaders_) {
    if (EqualsIgnoreCase(existing, name)) {
      existingValue = std::move(value);
      return;
    }
  }
  requestHeaders_.emplace_back(std::move(name), std::move(value));
}

std::shared_ptr<AsyncOperation> HttpRequest::Send() {
  VARDEL_MAIN_THREAD_ONLY();
  std::shared_ptr<AsyncOperation> self = shared_from_this();
  if (state_ != State::Created) return self;
  HttpClient* client = HttpClient::Current();
  if (!client) {
    Fail("No player is running the HTTP client");
    return self;
  }
  CURL* easy = curl_easy_init();
  easy_ = easy;
  // curl copies the URL, so a local string is enough. The error buffer, the POST body and the
  // header list are used in place and must outlive the transfer, which is why they are members.
  const std::string url = EscapeForTransfer(url_);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // A file URL may be requested directly, but a redirect can lead only to http or https, so a
  // server's answer does not turn into a read of a local file.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options_.maxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout * 1000));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // An abort during a name lookup would otherwise wait for the resolver
  // thread on the main thread, freezing frames until the lookup gives up.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  // HTTP/2 where TLS offers it (ALPN), so parallel requests share one
  // connection; a new request waits for a connection still being made to
  // learn whether it multiplexes. Plain http stays HTTP/1.1 (a server may not
  // speak h2c), where parallel requests get connections of their own.
  if (url.starts_with("https:")) {
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
  }
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transferError_);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(
      easy, CURLOPT_HEADERFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) noexcept {
        auto* request = static_cast<HttpRequest*>(user);
        return CatchForCurl(request->headerError_, [&] { return request->OnHeader(data, size * count); });
      });
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(
      easy, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) noexcept {
        auto* request = static_cast<HttpRequest*>(user);
        return CatchForCurl(request->bodyError_, [&] { return request->OnBody(data, size * count); });
      });
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  if (fd_ >= 0) {
    // Large bodies to disk: fewer, larger writes. No content coding, so a
    // Range and the file length speak of the same bytes.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
  } else if (method_ != Method::Head) {
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  }
  switch (method_) {
    case Method::Get:
      break;
    case Method::Head:
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
      break;
    case Method::Post:
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody_.c_str());
      // Has to happen before the header list is built below. It also replaces a Content-Type the
      // caller set, since the body is form-encoded either way.
      SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
      break;
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : requestHeaders_) list = curl_slist_append(list, (name + ": " + value).c_str());
  // curl would otherwise wait a second for "100 Continue" on larger forms.
  if (method_ == Method::Post) list = curl_slist_append(list, "Expect:");
  headerList_ = list;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  // Running is set before the client gets the request; set afterwards, it would overwrite a Done
  // that Start had already caused.
  BeginTransfer();
  if (!client->Start(this)) Fail("The HTTP client refused the request");
  return self;
}

// A running request is failed through the client that holds it. An unsent one goes straight to
// Done, so a later Send starts nothing.
void HttpRequest::Abort() {
  if (state_ == State::Done) return;
  if (client_) {
    client_->Fail(this, "Request aborted");
  } else {
    Fail("Request aborted");
  }
}

float HttpRequest::progress() const {
  if (state_ == State::Done) return 1.0f;
  // An unknown length, or one of 0, gives 0 until the request is done; 50 of 200 bytes give 0.25.
  // The cap at 1 is for compressed answers, where received_ counts decoded bytes but
  // Content-Length the coded ones.
  if (!declared_ || *declared_ == 0) return 0.0f;
  return static_cast<float>(std::min(1.0, static_cast<double>(received_) / static_cast<double>(*declared_)));
}

std::optional<std::string> HttpRequest::GetResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : responseHeaders_) {
    if (EqualsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

void HttpRequest::BeginTransfer() {
  state_ = State::Running;
  LogState("running");
}

void HttpRequest::Succeed() {
  if (state_ == State::Done) return;
  if (fd_ >= 0) {
    // fd_ is given up before close is called, so AbandonFile, reached through Fail, does not close
    // the same descriptor again. The result of close counts because a delayed write error may
    // first show up here.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
      const std::string reason = "Failed writing to " + filePath_ + ": " + std::strerror(errno);
      Fail(reason);
      return;
    }
  }
  body_ = incoming_.Take();
  state_ = State::Done;
  LogState("done, status " + std::to_string(status_) + ", " + std::to_string(received_) + " bytes");
}

// The first outcome stands: a request that is Done keeps its result. The state changes last, after
// the file is closed and the partial body dropped.
void HttpRequest::Fail(std::string reason) {
  if (state_ == State::Done) return;
  AbandonFile();
  incoming_.Clear();
  std::vector<std::uint8_t>().swap(body_);
  LogState("failed: " + reason);
  error_ = std::move(reason);
  state_ = State::Done;
}

void HttpRequest::LogState(std::string_view what) const {
  if (!options_.debugLog) return;
  Debug::Log(std::string("HTTP ") + MethodName(method_) + " " + url_ + ": " + std::string(what));
}

// Looks at the most specific reason first. A refusal by OnHeader or OnBody reaches curl as a plain
// write error, so the stored text replaces curl's generic one. Then come curl's own failures, the
// status, and the checks on the file's length.
std::optional<std::string> HttpRequest::Verdict(int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  if (headerError_) return headerError_;
  if (code == CURLE_WRITE_ERROR && bodyError_) return bodyError_;
  if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (transferError_[0]) text += std::string(": ") + transferError_;
    return text;
  }
  if (status_ >= 300) return StatusText();
  // An answer without a body byte is judged here.
  if (!bodyStarted_) {
    bodyStarted_ = true;
    if (auto refusal = BeginBody()) return refusal;
  }
  if (fd_ >= 0) {
    const std::uint64_t length = fileStart_ + received_;
    // Reached when curl reports a complete transfer. With 100 bytes on disk and a range of
    // 100-199, rangeEnd_ is 200; if 60 bytes came, the length is 160 and the file is cut back to
    // 100. A dropped connection returns earlier, without cutBack_, so its bytes stay.
    if (rangeEnd_ && length != *rangeEnd_) {
      cutBack_ = true;
      return "The server's range ended at byte " + std::to_string(length) + " of " + std::to_string(*rangeEnd_) +
             " for " + filePath_;
    }
    if (expectedFile_ > 0 && length < expectedFile_) {
      return filePath_ + " ended at " + std::to_string(length) + " of the expected " + std::to_string(expectedFile_) +
             " bytes";
    }
  }
  return std::nullopt;
}

std::string HttpRequest::StatusText() const {
  std::string text = statusLine_.empty() ? "HTTP " + std::to_string(status_) : statusLine_;
  if (status_ >= 300 && status_ < 400) text += " (a redirect without a usable Location)";
  return text;
}

// Returning size accepts the line; returning less makes curl end the transfer.
std::size_t HttpRequest::OnHeader(const char* data, std::size_t size) {
  const std::string_view line = Trim(std::string_view(data, size));
  if (line.starts_with("HTTP/")) {
    // A new response (a redirect or an interim 100) replaces the last one.
    responseHeaders_.clear();
    statusLine_ = std::string(line);
    const auto space = line.find(' ');
    status_ = 0;
    if (space != std::string_view::npos) {
      // In "HTTP/1.1 404 Not Found" the space is at 8, so the code is the three characters from 9.
      // A line without a readable code leaves the status at 0.
      const std::string_view code = line.substr(space + 1, 3);
      status_ = static_cast<long>(ParseNumber(code).value_or(0));
    }
    // A redirect's length must not be taken for that of the answer that follows it.
    declared_.reset();
    return size;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return size;
  std::string name(Trim(line.substr(0, colon)));
  std::string value(Trim(line.substr(colon + 1)));
  if (EqualsIgnoreCase(name, "Content-Length")) {
    // Not a number (or too large for one): the body's end is unknown, so
    // whatever arrives cannot be told from a cut-off answer.
    declared_ = ParseNumber(value);
    if (!declared_) {
      headerError_ = "The server sent an invalid Content-Length: " + value.substr(0, 64);
      return 0;
    }
  }
  responseHeaders_.emplace_back(std::move(name), std::move(value));
  return size;
}

std::size_t HttpRequest::OnBody(const char* data, std::size_t size) {
  if (!bodyStarted_) {
    bodyStarted_ = true;
    if (auto refusal = BeginBody()) {
      bodyError_ = std::move(refusal);
      return 0;
    }
  }
  return fd_ >= 0 ? WriteToFile(data, size) : AppendToMemory(data, size);
}

std::optional<std::string> HttpRequest::BeginBody() {
  // An error answer's body is not read: nobody uses it, and an endless one
  // would hold the transfer.
  if (status_ >= 300) return StatusText();
  // A part the request did not ask for would pass for the whole resource.
  if (status_ == 206 && !SentRange()) return "The server sent a part (" + StatusText() + ") of " + url_ + " unasked";
  if (fd_ >= 0) return BeginFileBody();
  // With a content coding, Content-Length counts the coded bytes, while the limit applies to the
  // decoded ones that arrive here; the check in AppendToMemory then works alone.
  const bool coded = GetResponseHeader("Content-Encoding").value_or("identity") != "identity";
  // A HEAD answer's length is the resource's, not a body that will arrive.
  if (declared_ && !coded && method_ != Method::Head) {
    if (*declared_ > options_.maxBodyBytes) {
      return "Response body of " + std::to_string(*declared_) + " bytes exceeds the limit of " +
             std::to_string(options_.maxBodyBytes) + " bytes";
    }
    // The reservation is capped, so a large claimed length does not take its memory before the
    // bytes arrive.
    incoming_.Reserve(std::min(static_cast<std::size_t>(*declared_), options_.bodyReserveBytes));
  }
  return std::nullopt;
}

std::optional<std::string> HttpRequest::BeginFileBody() {
  std::uint64_t declaredEnd = std::numeric_limits<std::uint64_t>::max();
  if (status_ == 206) {
    const std::string header = GetResponseHeader("Content-Range").value_or("");
    const auto range = ParseContentRange(header);
    // For a file of 100 bytes, "bytes 100-199/500" has to come with a Content-Length of 100 or
    // none at all. rangeEnd_ is then 200, the length the finished file must have.
    if (!range || range->first != fileStart_ || (declared_ && *declared_ != range->last - range->first + 1)) {
      return "The server's range (" + header.substr(0, 64) + ") does not continue " + filePath_ + " at byte " +
             std::to_string(fileStart_);
    }
    rangeEnd_ = range->last + 1;
    declaredEnd = *rangeEnd_;
  } else {
    if (fileStart_ > 0 && SentRange()) {
      // The server sent the whole resource: start the file over.
      if (::ftruncate(fd_, 0) != 0) return "Cannot rewrite " + filePath_ + ": " + std::strerror(errno);
      // The descriptor was opened with O_APPEND, so writes follow the new end without a seek.
      // Setting fileStart_ to 0 keeps the limits and a later cut-back in line with the emptied
      // file.
      fileStart_ = 0;
    }
    if (declared_) declaredEnd = fileStart_ + *declared_;
  }
  // The limit becomes the smallest of the configured maximum, the expected size and the declared
  // end. A declared end past the first two is refused before a byte is written; WriteToFile
  // catches answers that declare no length or send more.
  fileLimit_ = options_.maxFileBytes;
  fileLimitText_ = "the maximum of " + std::to_string(options_.maxFileBytes) + " bytes";
  if (expectedFile_ > 0 && expectedFile_ <= fileLimit_) {
    fileLimit_ = expectedFile_;
    fileLimitText_ = "the expected " + std::to_string(expectedFile_) + " bytes";
  }
  if (declaredEnd != std::numeric_limits<std::uint64_t>::max() && declaredEnd > fileLimit_) {
    return "The answer would make " + filePath_ + " " + std::to_string(declaredEnd) + " bytes, more than " +
           fileLimitText_;
  }
  fileLimit_ = std::min(fileLimit_, declaredEnd);
  return std::nullopt;
}

std::size_t HttpRequest::WriteToFile(const char* data, std::size_t size) {
  // Checked before writing, so a block that would pass the limit leaves the file untouched. With
  // fileStart_ 100, received_ 80 and a limit of 200, a block of 20 fits and one of 21 is refused.
  if (fileStart_ + received_ + size > fileLimit_) {
    cutBack_ = true;
    bodyError_ = rangeEnd_ && fileLimit_ == *rangeEnd_
                     ? "The server sent more than its range for " + filePath_
                     : "The answer would make " + filePath_ + " longer than " + fileLimitText_;
    return 0;
  }
  const char* cursor = data;
  std::size_t left = size;
  while (left > 0) {
    const ssize_t written = ::write(fd_, cursor, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      bodyError_ = "Failed writing to " + filePath_ + ": " + std::strerror(errno);
      return 0;
    }
    // write may take only part of the block, so observer, cursor and received_ advance by what was
    // written. If a later write fails, received_ still matches the bytes this request put in the
    // file.
    if (bodyObserver_) bodyObserver_(reinterpret_cast<const std::uint8_t*>(cursor), static_cast<std::size_t>(written));
    cursor += written;
    left -= static_cast<std::size_t>(written);
    received_ += static_cast<std::size_t>(written);
  }
  return size;
}

std::size_t HttpRequest::AppendToMemory(const char* data, std::size_t size) {
  // Counts decoded bytes, so a small compressed answer that unpacks to a large body is stopped
  // too.
  if (incoming_.size() + size > options_.maxBodyBytes) {
    bodyError_ = "Response body exceeds the limit of " + std::to_string(options_.maxBodyBytes) + " bytes";
    incoming_.Clear();
    return 0;
  }
  if (!incoming_.Append(data, size)) {
    bodyError_ = "Out of memory for the response body";
    incoming_.Clear();
    return 0;
  }
  received_ += size;
  if (bodyObserver_) bodyObserver_(reinterpret_cast<const std::uint8_t*>(data), size);
  return size;
}

bool HttpRequest::SentRange() const {
  return std::any_of(requestHeaders_.begin(), requestHeaders_.end(),
                     [](const auto& header) { return EqualsIgnoreCase(header.first, "Range"); });
}

void HttpRequest::AbandonFile() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  // The cut comes before the size test, so a new file cut back to 0 counts as empty and is
  // removed. Without cutBack_ the bytes stay, and a later ranged request can continue from them.
  if (cutBack_ && ::ftruncate(fd, static_cast<off_t>(fileStart_)) != 0) {
    Debug::LogWarning("Cannot cut " + filePath_ + " back to " + std::to_string(fileStart_) +
                      " bytes: " + std::strerror(errno));
  }
  struct stat info {};
  const bool empty = ::fstat(fd, &info) == 0 && info.st_size == 0;
  ::close(fd);
  if (createdFile_ && empty) ::unlink(filePath_.c_str());
}

std::shared_ptr<Texture2D> HttpRequest::texture() const {
  if (body_.empty()) return nullptr;
  return Texture2D::Decode(body_.data(), body_.size());
}

std::shared_ptr<AssetBundle> HttpRequest::assetBundle() const { return AssetBundle::LoadFromMemory(body_); }

}  // namespace platform
