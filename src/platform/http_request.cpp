/*
 * Carries one HTTP request through a curl handle, from its creation by a factory to a stored
 * result. Send configures the handle, marks the request Running and passes it to the HTTP client;
 * OnHeader then collects status and headers, and OnBody writes the bytes to the file or into
 * body_. A refused block leaves its reason in bodyError_ and stops the transfer by returning 0.
 * Among these methods Complete alone sets Done: it settles the error, closes the file and stores
 * the outcome.
 */
#include "platform/http_request.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/bundle/asset_bundle.h"
#include "platform/http/http_client.h"
#include "platform/http/http_form.h"
#include "platform/texture2d.h"
#include "platform/trim.h"

namespace platform {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left over after the digits makes the whole invalid, as in "200x"; an empty text or a
  // number past 64 bits is reported through ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Callers pass URLs as they build them (spaces, non-ASCII path parts); curl
// wants them escaped. Characters that already belong to a URL stay as they are.
std::string EscapeForTransfer(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // '%' is not in the list, so existing escapes pass through. A space, 0x20, becomes "%20", and
    // a non-ASCII UTF-8 character becomes one escape for each of its bytes.
    if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
        c == '{' || c == '|' || c == '}') {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

HttpRequest::HttpRequest(Method method, std::string url)
    : method_(method), url_(std::move(url)), options_(HttpClient::Defaults()) {}

HttpRequest::~HttpRequest() {
  // The client is detached while the handle still exists. The handle is freed before the list,
  // which curl refers to without a copy.
  if (client_) client_->Detach(this);
  CloseFile();
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
  curl_slist_free_all(static_cast<curl_slist*>(headerList_));
}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url) {
  return std::shared_ptr<HttpRequest>(new HttpRequest(Method::Get, std::move(url)));
}

std::shared_ptr<HttpRequest> HttpRequest::Post(std::string url, const HttpForm& form) {
  auto request = std::shared_ptr<HttpRequest>(new HttpRequest(Method::Post, std::move(url)));
  request->postBody_ = form.Encode();
  return request;
}

std::shared_ptr<HttpRequest> HttpRequest::Head(std::string url) {
  return std::shared_ptr<HttpRequest>(new HttpRequest(Method::Head, std::move(url)));
}

std::shared_ptr<HttpRequest> HttpRequest::GetToFile(std::string url, std::string path) {
  auto request = std::shared_ptr<HttpRequest>(new HttpRequest(Method::Get, std::move(url)));
  request->filePath_ = std::move(path);
  // O_APPEND puts each write at the file's current end, so a resumed download needs no seek, and
  // neither does the rewrite after the truncation in OnBody.
  request->fd_ = ::open(request->filePath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (request->fd_ < 0) {
    request->Complete("Cannot open " + request->filePath_ + " for writing: " + std::strerror(errno));
    return request;
  }
  struct stat info {};
  if (::fstat(request->fd_, &info) == 0) request->fileStart_ = static_cast<std::uint64_t>(info.st_size);
  return request;
}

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
  std::shared_ptr<AsyncOperation> self = shared_from_this();
  // Also true for a request that GetToFile or Abort has already completed; its stored error is
  // then the result.
  if (state_ != State::Created) return self;
  HttpClient* client = HttpClient::Current();
  if (!client) {
    Complete("No player is running the HTTP client");
    return self;
  }
  CURL* easy = curl_easy_init();
  easy_ = easy;
  const std::string url = EscapeForTransfer(url_);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // Redirects are held to http and https, although the first URL may name a local file.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options_.maxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout * 1000));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transferError_);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) {
    return static_cast<HttpRequest*>(user)->OnHeader(data, size * count);
  });
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) {
    return static_cast<HttpRequest*>(user)->OnBody(data, size * count);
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
      // curl reads the body from postBody_ during the transfer and makes no copy, so the string
      // must stay unchanged until the request is done.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, postBody_.c_str());
      SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
      break;
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : requestHeaders_) list = curl_slist_append(list, (name + ": " + value).c_str());
  // curl would otherwise wait a second for "100 Continue" on larger forms.
  if (method_ == Method::Post) list = curl_slist_append(list, "Expect:");
  headerList_ = list;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  // Set before Start, so a state that Start might set is not overwritten.
  state_ = State::Running;
  if (!client->Start(this)) Complete("The HTTP client refused the request");
  return self;
}

void HttpRequest::Abort() {
  if (state_ == State::Done) return;
  // The client lets go first, and Complete then records the error. An unsent request has no client
  // here and simply ends as Done.
  if (client_) client_->Detach(this);
  Complete("Request aborted");
}

float HttpRequest::progress() const {
  if (state_ == State::Done) return 1.0f;
  if (expected_ == 0) return 0.0f;
  // For a compressed answer received_ counts decoded bytes and expected_ coded ones, so the ratio
  // can pass 1 and is capped: 300 of 200 gives 1, not 1.5.
  return static_cast<float>(std::min(1.0, static_cast<double>(received_) / static_cast<double>(expected_)));
}

std::optional<std::string> HttpRequest::GetResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : responseHeaders_) {
    if (EqualsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

std::size_t HttpRequest::OnHeader(const char* data, std::size_t size) {
  activity_ += size;
  const std::string_view line = Trim(std::string_view(data, size));
  if (line.starts_with("HTTP/")) {
    // A new response (a redirect or an interim 100) replaces the last one.
    responseHeaders_.clear();
    statusLine_ = std::string(line);
    const auto space = line.find(' ');
    status_ = 0;
    if (space != std::string_view::npos) {
      const std::string_view code = line.substr(space + 1, 3);
      // "HTTP/2 200" has its space at 6, so the code is read from 7. Text that is not a number
      // gives 0.
      status_ = static_cast<long>(ParseNumber(code).value_or(0));
    }
    expected_ = 0;
    return size;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return size;
  std::string name(Trim(line.substr(0, colon)));
  std::string value(Trim(line.substr(colon + 1)));
  // An unreadable length counts as 0, the same as none: progress stays at 0 until the end and
  // nothing is reserved.
  if (EqualsIgnoreCase(name, "Content-Length")) expected_ = ParseNumber(value).value_or(0);
  responseHeaders_.emplace_back(std::move(name), std::move(value));
  return size;
}

std::size_t HttpRequest::OnBody(const char* data, std::size_t size) {
  activity_ += size;
  if (!bodyChecked_) {
    bodyChecked_ = true;
    if (fd_ >= 0 && status_ < 400) {
      const bool ranged = status_ == 206;
      if (ranged) {
        // "bytes START-END/TOTAL": the part must continue the file exactly.
        const std::string range = GetResponseHeader("Content-Range").value_or("");
        const auto dash = range.find('-');
        // With "bytes 100-199/500" the dash is at 9, so the three characters from 6 give 100. The
        // prefix itself holds no dash, so dash - 6 cannot wrap around.
        const auto start = range.starts_with("bytes ") && dash != std::string::npos
                               ? ParseNumber(std::string_view(range).substr(6, dash - 6))
                               : std::nullopt;
        // A missing or malformed header gives nullopt, which is unequal to any number, so it is
        // refused like a wrong start.
        if (start != fileStart_) {
          bodyError_ = "The server's range (" + range + ") does not continue " + filePath_;
          return 0;
        }
      } else if (fileStart_ > 0 && SentRange()) {
        // The server sent the whole resource: start the file over.
        if (::ftruncate(fd_, 0) != 0) {
          bodyError_ = "Cannot rewrite " + filePath_ + ": " + std::strerror(errno);
          return 0;
        }
        fileStart_ = 0;
      }
    }
    // A claimed length past the limit reserves nothing; the check before the insert ends the
    // transfer if that many bytes really come.
    if (fd_ < 0 && expected_ > 0 && expected_ <= options_.maxBodyBytes) body_.reserve(expected_);
  }
  if (fd_ >= 0) {
    // Returning size lets the transfer run to its end, so that Complete can report the status
    // instead of a write error.
    if (status_ >= 400) return size;  // an error page is not part of the file
    const char* cursor = data;
    std::size_t left = size;
    while (left > 0) {
      const ssize_t written = ::write(fd_, cursor, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        bodyError_ = "Failed writing to " + filePath_ + ": " + std::strerror(errno);
        return 0;
      }
      cursor += written;
      left -= static_cast<std::size_t>(written);
    }
    received_ += size;
    return size;
  }
  // With a limit of 1000 and 900 bytes held, a block of 200 is refused whole.
  if (body_.size() + size > options_.maxBodyBytes) {
    bodyError_ = "Response body exceeds the limit of " + std::to_string(options_.maxBodyBytes) + " bytes";
    return 0;
  }
  body_.insert(body_.end(), data, data + size);
  received_ += size;
  return size;
}

bool HttpRequest::SentRange() const {
  return std::any_of(requestHeaders_.begin(), requestHeaders_.end(),
                     [](const auto& header) { return EqualsIgnoreCase(header.first, "Range"); });
}

void HttpRequest::CloseFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Marks the descriptor as gone, because its number may soon belong to another file.
    fd_ = -1;
  }
}

// The first reason wins: the error passed in, then a status of 400 or more, then a failed close.
void HttpRequest::Complete(std::optional<std::string> error) {
  if (!error && status_ >= 400) error = statusLine_.empty() ? "HTTP " + std::to_string(status_) : statusLine_;
  // close stands before the test of error in the condition, so the file is closed even when the
  // request has already failed.
  if (fd_ >= 0 && ::close(fd_) != 0 && !error) error = "Failed writing to " + filePath_ + ": " + std::strerror(errno);
  fd_ = -1;
  error_ = std::move(error);
  state_ = State::Done;
}

std::shared_ptr<Texture2D> HttpRequest::texture() const {
  if (body_.empty()) return nullptr;
  return Texture2D::Decode(body_.data(), body_.size());
}

std::shared_ptr<AssetBundle> HttpRequest::assetBundle() const { return AssetBundle::LoadFromMemory(body_); }

}  // namespace platform
