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
// failure, a stall, an abort, or an HTTP status >= 400 (the text names the
// status). A file download writes only to its own file, never writes the body
// of an error status into it, closes it before it reports done, and reports a
// body shorter than its Content-Length as an error. When the server answers a
// ranged request with the whole resource (200), the file is rewritten from the
// start instead of appending a second copy.
//
// Dropping the last reference to a running request aborts it.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/http_options.h"
#include "platform/routine.h"

namespace platform {

class AssetBundle;
class HttpClient;
class HttpForm;
class Texture2D;

class HttpRequest : public AsyncOperation, public std::enable_shared_from_this<HttpRequest> {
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
  // The in-memory body (empty for HEAD and file downloads).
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
  // Called by the client while the transfer runs.
  std::size_t OnHeader(const char* data, std::size_t size);
  std::size_t OnBody(const char* data, std::size_t size);
  void Complete(std::optional<std::string> error);
  void CloseFile();
  bool SentRange() const;

  Method method_;
  std::string url_;
  std::string postBody_;
  Headers requestHeaders_;
  HttpOptions options_;
  State state_ = State::Created;
  HttpClient* client_ = nullptr;
  void* easy_ = nullptr;  // CURL*, owned by the client while running
  void* headerList_ = nullptr;  // curl_slist*
  char transferError_[256] = {};  // curl's detail text (CURL_ERROR_SIZE)

  std::optional<std::string> error_;
  long status_ = 0;
  std::string statusLine_;
  Headers responseHeaders_;
  std::vector<std::uint8_t> body_;
  std::uint64_t received_ = 0;
  std::uint64_t expected_ = 0;  // Content-Length of the final response, 0 when unknown
  std::optional<std::string> bodyError_;  // why OnBody refused data

  // File sink.
  std::string filePath_;
  int fd_ = -1;
  std::uint64_t fileStart_ = 0;  // file length when the request was created
  bool bodyChecked_ = false;     // status/range of the final response looked at

  // Stall detection, on the player's clock.
  std::uint64_t activity_ = 0;  // header and body bytes seen so far
  double lastActivity_ = 0;
  std::uint64_t lastSeen_ = 0;
};

}  // namespace platform
