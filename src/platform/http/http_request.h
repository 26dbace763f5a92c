// One HTTP request of the engine: GET, URL-encoded form POST, HEAD, or a GET
// whose body is appended to a file (ranged downloads). The transfer runs in the
// HTTP client (platform/http/http_client.h), stepped once per frame; callers
// poll isDone() or yield the request from a routine.
//
//   auto request = platform::HttpRequest::Get(url);
//   co_yield request->Send();   // resumes once isDone()
//   if (!request->error()) Use(request->text());
//
//   auto download = platform::HttpRequest::GetToFile(url, path);
//   download->SetRequestHeader("Range", "bytes=" + std::to_string(have) + "-");
//   download->Send();   // downloadedBytes() counts this request's bytes
//
// A request is created unsent; options and headers may change until Send().
// error() is null on success and a readable text otherwise: a transport
// failure, a stall or a trickle (HttpOptions), an abort, a malformed answer
// (a Content-Length that is not a number, a 206 to a request without a
// Range), or an HTTP status of 300 or more
// (the text names the status; a redirect that could not be followed ends
// there too). The body of an error status is not read, and a failed request
// keeps no body.
//
// A file download writes only to its own file, never writes the body of an
// error status into it, closes it before it reports done, and when it fails
// it removes a file it created that got no byte. Its file never grows past the length
// the answer declares, the size the caller expects (ExpectFileSize) or
// HttpOptions::maxFileBytes; an answer that would pass one fails. A 206 must
// continue the file exactly: its Content-Range starts at the file's length,
// its end and total agree, and its body is exactly that range; otherwise it
// fails and the file keeps the length it had. A body cut short by the
// network keeps what arrived, so the next ranged request resumes from it.
// When the server answers a ranged request with the whole resource (200),
// the file is rewritten from the start instead of appending a second copy.
//
// Dropping the last reference to a running request aborts it.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/body_buffer.h"
#include "platform/http/http_options.h"
#include "platform/objects/routine.h"
#include "platform/system/export.h"

namespace platform {

class AssetBundle;
class HttpClient;
class HttpForm;
class Texture2D;

class VARDEL_API HttpRequest : public AsyncOperation, public std::enable_shared_from_this<HttpRequest> {
 public:
  enum class Method { Get, Post, Head };
  using Headers = std::vector<std::pair<std::string, std::string>>;

  static std::shared_ptr<HttpRequest> Get(std::string url);
  static std::shared_ptr<HttpRequest> Post(std::string url, const HttpForm& form);
  static std::shared_ptr<HttpRequest> Head(std::string url);
  // The body is appended to `path` (created when missing). A file that cannot
  // be opened makes the request fail at once, before it is sent.
  static std::shared_ptr<HttpRequest> GetToFile(std::string url, std::string path);

  ~HttpRequest() override;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  HttpOptions& options() { return options_; }
  void SetRequestHeader(std::string name, std::string value);
  // File downloads: the file must end at exactly `bytes` (the size a HEAD
  // reported): an answer that would pass it fails, and so does one that ends
  // cleanly short of it (what arrived stays, for the next ranged request).
  void ExpectFileSize(std::uint64_t bytes) { expectedFile_ = bytes; }
  // Sees every body byte as it is kept (in memory or appended to the file),
  // in order, while the transfer runs: a digest can follow a download that
  // never sits whole in memory. Bytes of an answer that then fails were seen
  // too. Set before Send().
  using BodyObserver = std::function<void(const std::uint8_t* data, std::size_t size)>;
  void SetBodyObserver(BodyObserver observer) { bodyObserver_ = std::move(observer); }

  // Starts the transfer (once; later calls do nothing) and returns the request
  // as the operation a routine yields to wait for it.
  std::shared_ptr<AsyncOperation> Send();
  // Stops a running transfer; it completes with the error "Request aborted".
  void Abort();

  bool isDone() const override { return state_ == State::Done; }
  // Fraction of the expected body received; 1 when done.
  float progress() const override;
  bool isSent() const { return state_ != State::Created; }

  // Null on success; otherwise a readable reason (an HTTP status >= 400 is an
  // error whose text names the status).
  const std::optional<std::string>& error() const { return error_; }

  Method method() const { return method_; }
  const std::string& url() const { return url_; }
  long responseCode() const { return status_; }
  // Headers of the final response (after redirects), in arrival order.
  const Headers& responseHeaders() const { return responseHeaders_; }
  // First header of that name, compared without regard to case.
  std::optional<std::string> GetResponseHeader(std::string_view name) const;

  // Body bytes received by this request (for a file download: appended now).
  std::uint64_t downloadedBytes() const { return received_; }
  // The in-memory body once the request succeeded (empty for HEAD, file
  // downloads and failed requests).
  const std::vector<std::uint8_t>& bytes() const { return body_; }
  std::vector<std::uint8_t>& mutableBytes() { return body_; }
  std::string text() const { return std::string(body_.begin(), body_.end()); }
  // The body decoded as a PNG/JPEG texture (RGBA32); null when it is not one.
  std::shared_ptr<Texture2D> texture() const;
  // The body opened as a content bundle; null (and an error line) when it is not one.
  std::shared_ptr<AssetBundle> assetBundle() const;

 private:
  friend class HttpClient;
  enum class State { Created, Running, Done };

  HttpRequest(Method method, std::string url);

  // The transitions: each is the only writer of the state it leads to and
  // logs it (HttpOptions::debugLog).
  void BeginTransfer();
  void Succeed();
  void Fail(std::string reason);
  void LogState(std::string_view what) const;

  // Why the finished transfer (curl's result `curlCode`) is a failure, or
  // nullopt when it succeeded.
  std::optional<std::string> Verdict(int curlCode);
  // Called by curl while the transfer runs.
  std::size_t OnHeader(const char* data, std::size_t size);
  std::size_t OnBody(const char* data, std::size_t size);
  // At the first body byte: whether the answer may fill the body at all.
  std::optional<std::string> BeginBody();
  std::optional<std::string> BeginFileBody();
  std::size_t WriteToFile(const char* data, std::size_t size);
  std::size_t AppendToMemory(const char* data, std::size_t size);
  std::string StatusText() const;
  bool SentRange() const;
  // Closes the file after a failure: an answer found bad is cut off again,
  // and a file this request created and never wrote to is removed.
  void AbandonFile();

  Method method_;
  std::string url_;
  std::string postBody_;
  Headers requestHeaders_;
  HttpOptions options_;
  State state_ = State::Created;
  HttpClient* client_ = nullptr;  // set while the client runs the transfer
  void* easy_ = nullptr;          // CURL*
  void* headerList_ = nullptr;    // curl_slist*
  char transferError_[256] = {};  // curl's detail text (CURL_ERROR_SIZE)

  std::optional<std::string> error_;
  long status_ = 0;
  std::string statusLine_;
  Headers responseHeaders_;
  std::optional<std::uint64_t> declared_;   // Content-Length of the final response
  std::optional<std::string> headerError_;  // why OnHeader refused the answer
  std::optional<std::string> bodyError_;    // why OnBody refused data
  bool bodyStarted_ = false;
  BodyBuffer incoming_;             // the in-memory body while it arrives
  std::vector<std::uint8_t> body_;  // ... and once the request succeeded
  std::uint64_t received_ = 0;
  BodyObserver bodyObserver_;

  // File sink.
  std::string filePath_;
  int fd_ = -1;
  bool createdFile_ = false;
  std::uint64_t fileStart_ = 0;            // file length when the body begins
  std::uint64_t expectedFile_ = 0;         // 0: not given
  std::uint64_t fileLimit_ = 0;            // the length the file may reach
  std::string fileLimitText_;              // what fileLimit_ stands for, for the error
  std::optional<std::uint64_t> rangeEnd_;  // a 206's end + 1
  bool cutBack_ = false;                   // the answer was bad: cut the file to fileStart_
};

}  // namespace platform
