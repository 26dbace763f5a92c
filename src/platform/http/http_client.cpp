#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "platform/http_request.h"
#include "platform/player.h"

namespace platform {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpClient::HttpClient(Player* player) : player_(player) {
  InitCurlOnce();
  multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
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
  request->client_ = this;
  request->lastActivity_ = Now();
  running_.push_back(request);
  return true;
}

void HttpClient::Detach(HttpRequest* request) {
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(request->easy_));
  std::erase(running_, request);
  request->client_ = nullptr;
}

void HttpClient::Finish(HttpRequest* request, int curlCode) {
  Detach(request);
  const auto code = static_cast<CURLcode>(curlCode);
  if (code == CURLE_OK) {
    request->Complete(std::nullopt);
  } else if (code == CURLE_WRITE_ERROR && request->bodyError_) {
    request->Complete(request->bodyError_);
  } else {
    std::string text = curl_easy_strerror(code);
    if (request->transferError_[0]) text += std::string(": ") + request->transferError_;
    request->Complete(std::move(text));
  }
}

void HttpClient::Step() {
  auto* multi = static_cast<CURLM*>(multi_);
  int stillRunning = 0;
  curl_multi_perform(multi, &stillRunning);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto found = std::find_if(running_.begin(), running_.end(),
                              [&](HttpRequest* r) { return r->easy_ == message->easy_handle; });
    if (found != running_.end()) Finish(*found, message->data.result);
  }
  // A transfer that receives nothing for its stall time fails, so a silent
  // server never holds a download queue forever.
  const double now = Now();
  auto running = running_;
  for (HttpRequest* request : running) {
    const std::uint64_t seen = request->activity_;
    if (seen != request->lastSeen_) {
      request->lastSeen_ = seen;
      request->lastActivity_ = now;
    } else if (now - request->lastActivity_ >= request->options_.stallTimeout) {
      Detach(request);
      request->Complete("Transfer stalled: nothing received for " +
                        std::to_string(static_cast<long long>(request->options_.stallTimeout)) + " s");
    }
  }
}

void HttpClient::WaitForWork(double seconds) {
  const int timeoutMs = static_cast<int>(std::clamp(seconds, 0.0, 3600.0) * 1000);
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, timeoutMs, nullptr);
}

void HttpClient::AbortAll(const char* reason) {
  auto running = running_;
  for (HttpRequest* request : running) {
    Detach(request);
    request->Complete(std::string(reason));
  }
}

}  // namespace platform
