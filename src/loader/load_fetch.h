// One transfer of the loader: an HTTP GET or form POST through the engine's
// HTTP facility for remote URLs, or a direct read for local files
// ("file://" URLs and plain paths), which is done when it starts.
//
//   auto fetch = LoadFetch::Start(url, form.get());
//   while (!fetch->isDone()) co_yield nullptr;
//   if (!fetch->error()) Use(fetch->TakeBytes());
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loader/www_form.h"
#include "platform/http/http_request.h"

namespace VardelEngine {

class LoadFetch {
 public:
  // `maxBytes` > 0 fails a longer body or file with an error that says so.
  static std::shared_ptr<LoadFetch> Start(const std::string& url, const WWWForm* form, std::size_t maxBytes = 0);

  // The local file a file URL or path names: "file://" removed and leading
  // slashes collapsed to one ("file:////data/x" and "file:///data/x" -> "/data/x").
  static std::string LocalPath(const std::string& url);
  static bool IsRemote(const std::string& url);

  bool isDone() const { return !request_ || request_->isDone(); }
  // Stops a running transfer; it completes with an error.
  void Abort();
  // Null on success, else the reason.
  const std::optional<std::string>& error() const { return request_ ? request_->error() : error_; }
  // The body, moved out (once).
  std::vector<std::uint8_t> TakeBytes();

 private:
  std::shared_ptr<platform::HttpRequest> request_;
  std::optional<std::string> error_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace VardelEngine
