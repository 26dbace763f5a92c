#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "platform/http/http_request.h"
#include "platform/objects/player.h"

namespace platform {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::uint64_t BytesSeen(CURL* easy) {
  curl_off_t down = 0;
  curl_off_t up = 0;
  long headers = 0;
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
  curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
  return static_cast<std::uint64_t>(down) + static_cast<std::uint64_t>(up) + static_cast<std::uint64_t>(headers);
}

std::string Seconds(double seconds) { return std::to_string(static_cast<long long>(seconds)) + " s"; }

}  // namespace

HttpClient::HttpClient(Player* player) : player_(player) {
  InitCurlOnce();
  multi_ = curl_multi_init();
  curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
}

HttpClient::~HttpClient() {
  // Transfers must leave the multi handle before it is cleaned up. This also clears each request's
  // client_, so a request that outlives the client does not call back into it.
  AbortAll("The HTTP client was shut down");
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient* HttpClient::Current() {
  Player* player = Player::Current();
  if (!player) return nullptr;
  if (auto* client = player->FindOwnedSystem<HttpClient>()) return client;
  return static_cast<HttpClient*>(player->AdoptFrameSystem(std::make_unique<HttpClient>(player)));
}

HttpOptions& HttpClient::Defaults() {
  static HttpOptions defaults;
  return defaults;
}

double HttpClient::Now() const { return player_ ? player_->RealtimeSinceStartup() : 0; }

bool HttpClient::Start(HttpRequest* request) {
  auto* easy = static_cast<CURL*>(request->easy_);
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) return false;
  // Set only once curl has accepted the handle: after a refusal the request can fail without a
  // detach.
  request->client_ = this;
  const double now = Now();
  running_.push_back(Transfer{request, 0, now, now, 0, -1});
  return true;
}

void HttpClient::Detach(HttpRequest* request) {
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(request->easy_));
  std::erase_if(running_, [&](const Transfer& transfer) { return transfer.request == request; });
  request->client_ = nullptr;
}

void HttpClient::Fail(HttpRequest* request, std::string reason) {
  if (request->client_ == this) Detach(request);
  request->Fail(std::move(reason));
}

void HttpClient::Finish(HttpRequest* request, int curlCode) {
  // Success from curl is not enough: Verdict() may still turn the answer down, for example for a
  // 404 status.
  if (auto reason = request->Verdict(curlCode)) {
    Fail(request, std::move(*reason));
    return;
  }
  Detach(request);
  request->Succeed();
}

std::string HttpClient::CheckProgress(Transfer& transfer, double now) const {
  const HttpOptions& options = transfer.request->options_;
  const std::uint64_t seen = BytesSeen(static_cast<CURL*>(transfer.request->easy_));
  if (seen != transfer.bytesSeen) {
    transfer.bytesSeen = seen;
    transfer.lastActivity = now;
  } else if (now - transfer.lastActivity >= options.stallTimeout) {
    return "Transfer stalled: nothing received for " + Seconds(options.stallTimeout);
  }
  if (options.lowSpeedBytesPerSecond <= 0) return {};
  // Speed is sampled over at least a second of the player's clock; the
  // transfer is slow from the start of the first slow sample in a row.
  if (now - transfer.sampleTime >= 1) {
    // With the default limits of 1024 bytes/s and 30 s, a sample from t=10 to t=11 with 512 new
    // bytes sets slowSince to 10. If the later samples stay slow, the transfer fails at t=40; one
    // sample at 1024 or more resets it.
    const double rate = static_cast<double>(seen - transfer.sampleBytes) / (now - transfer.sampleTime);
    if (rate >= options.lowSpeedBytesPerSecond) {
      transfer.slowSince = -1;
    } else if (transfer.slowSince < 0) {
      transfer.slowSince = transfer.sampleTime;
    }
    transfer.sampleTime = now;
    transfer.sampleBytes = seen;
  }
  if (transfer.slowSince >= 0 && now - transfer.slowSince >= options.lowSpeedSeconds) {
    return "Transfer too slow: under " + std::to_string(static_cast<long long>(options.lowSpeedBytesPerSecond)) +
           " bytes/s for " + Seconds(options.lowSpeedSeconds);
  }
  return {};
}

void HttpClient::Step() {
  auto* multi = static_cast<CURLM*>(multi_);
  int stillRunning = 0;
  curl_multi_perform(multi, &stillRunning);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto found = std::find_if(running_.begin(), running_.end(),
                              [&](const Transfer& t) { return t.request->easy_ == message->easy_handle; });
    // The result is passed by value before Finish() detaches the handle, since removing the handle
    // invalidates `message`. Finished transfers leave running_ here, so the checks below cannot
    // call them stalled.
    if (found != running_.end()) Finish(found->request, message->data.result);
  }
  const double now = Now();
  std::vector<std::pair<HttpRequest*, std::string>> stopped;
  for (Transfer& transfer : running_) {
    if (std::string reason = CheckProgress(transfer, now); !reason.empty()) {
      stopped.emplace_back(transfer.request, std::move(reason));
    }
  }
  for (auto& [request, reason] : stopped) Fail(request, std::move(reason));
}

void HttpClient::WaitForWork(double seconds) {
  // The clamp keeps the conversion in range: at most 3,600,000 ms, and a negative wait becomes 0.
  const int timeoutMs = static_cast<int>(std::clamp(seconds, 0.0, 3600.0) * 1000);
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, timeoutMs, nullptr);
}

void HttpClient::AbortAll(const char* reason) {
  std::vector<HttpRequest*> running;
  for (const Transfer& transfer : running_) running.push_back(transfer.request);
  for (HttpRequest* request : running) Fail(request, reason);
}

}  // namespace platform
