// The engine's HTTP client: one curl multi handle stepped by the player once
// per frame (never a blocking call on the main thread), shared by every
// HttpRequest, so connections are reused (HTTP/1.1 keep-alive) and DNS results
// cached. Redirects are followed up to a bound, TLS peers and host names are
// verified, gzip/deflate bodies are accepted for in-memory requests.
//
// The client belongs to the running player: HttpClient::Current() creates it
// on first use and the player owns it; when the player goes, the client's
// destruction aborts what is still in flight. The headless run
// loop waits in WaitForWork(), which returns as soon as a socket is ready.
//
// Thread-safety: main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/frame_system.h"
#include "platform/http/http_options.h"

namespace platform {

class HttpRequest;
class Player;

class HttpClient final : public FrameSystem {
 public:
  explicit HttpClient(Player* player);
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The running player's client, created on first use; null without a player.
  static HttpClient* Current();
  // Limits every new request starts from (tests shorten the stall time here).
  static HttpOptions& Defaults();

  void Step() override;
  bool HasPendingWork() const override { return !running_.empty(); }
  void WaitForWork(double seconds) override;
  std::size_t runningCount() const { return running_.size(); }

  // Fails every running request with `reason`.
  void AbortAll(const char* reason);

 private:
  friend class HttpRequest;
  // Hands the request to curl; false (with the request failed) when curl refuses it.
  bool Start(HttpRequest* request);
  // Takes the request out of the multi handle without completing it.
  void Detach(HttpRequest* request);
  void Finish(HttpRequest* request, int curlCode);
  double Now() const;

  Player* player_;
  void* multi_;  // CURLM*
  std::vector<HttpRequest*> running_;
};

}  // namespace platform
