// The engine's HTTP client: one curl multi handle stepped by the player once
// per frame (never a blocking call on the main thread), shared by every
// HttpRequest, so connections are reused (HTTP/1.1 keep-alive, or one HTTP/2
// connection multiplexed where TLS offers it) and DNS results cached. Redirects are followed up to a bound, TLS peers
// and host names are verified, gzip/deflate bodies are accepted for in-memory requests.
//
// The client belongs to the running player: HttpClient::Current() creates it
// on first use and the player owns it; when the player goes, the client's
// destruction aborts what is still in flight. The headless run
// loop waits in WaitForWork(), which returns as soon as a socket is ready.
//
// Each running request has a transfer record here, which also keeps the two
// rules that end a transfer the network holds up, both on the player's clock:
// nothing received for HttpOptions::stallTimeout, or less than
// lowSpeedBytesPerSecond for lowSpeedSeconds. Every way a transfer fails
// (those rules, an abort, the client's shutdown, curl's verdict) goes through
// Fail().
//
// Thread-safety: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/http/http_options.h"
#include "platform/objects/frame_system.h"
#include "platform/system/export.h"

namespace platform {

class HttpRequest;
class Player;

class VARDEL_API HttpClient final : public FrameSystem {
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
  struct Transfer {
    HttpRequest* request;
    std::uint64_t bytesSeen = 0;  // received and sent, headers included
    double lastActivity = 0;      // when bytesSeen last grew
    double sampleTime = 0;        // start of the current speed sample
    std::uint64_t sampleBytes = 0;
    double slowSince = -1;  // since when every sample was too slow; -1: not slow
  };

  // Hands the request to curl; false when curl refuses it.
  bool Start(HttpRequest* request);
  // Takes the request out of the multi handle without completing it.
  void Detach(HttpRequest* request);
  // The one way a running transfer fails: detached, then failed with `reason`.
  void Fail(HttpRequest* request, std::string reason);
  // curl finished the transfer with `curlCode`.
  void Finish(HttpRequest* request, int curlCode);
  // Why the transfer must stop now (stall or trickle), or empty.
  std::string CheckProgress(Transfer& transfer, double now) const;
  double Now() const;

  Player* player_;
  void* multi_;  // CURLM*
  std::vector<Transfer> running_;
};

}  // namespace platform
