/*
 * Serves stored bodies over real HTTP from a background thread while the test thread adds entries,
 * holds paths and reads the counters. One mutex guards the maps and counters that both sides use.
 * A request is counted first, then waits while its path is held, and only then looks up its entry.
 */
#include "loader/support/content_server.h"

#include <chrono>

namespace loader_test {

ContentServer::ContentServer() {
  const auto handler = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
  // Matches every path, so Serve alone decides what is found and also counts the requests that end
  // in 404.
  server_.Get(".*", handler);
  server_.Post(".*", handler);
  server_.set_tcp_nodelay(true);  // no Nagle wait between header and body segments
  // Binding happens before the thread starts, so the port is known by the time the constructor
  // returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() before the loop runs is lost and the join would hang.
  while (!server_.is_running()) std::this_thread::yield();
}

ContentServer::~ContentServer() {
  {
    std::lock_guard lock(mutex_);
    // Frees any handler waiting on a held path; otherwise the join below could last until its
    // 10-second bound.
    held_.clear();
  }
  released_.notify_all();
  server_.stop();
  // The handlers use this object's members, so the thread must end before they are destroyed.
  thread_.join();
}

std::string ContentServer::Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void ContentServer::Put(const std::string& path, std::string body, int status) {
  std::lock_guard lock(mutex_);
  entries_[path] = Entry{std::move(body), status, 0};
}

void ContentServer::Put(const std::string& path, const std::vector<std::uint8_t>& body, int status) {
  Put(path, std::string(body.begin(), body.end()), status);
}

void ContentServer::PutTruncated(const std::string& path, std::string body, std::size_t declared) {
  std::lock_guard lock(mutex_);
  entries_[path] = Entry{std::move(body), 200, declared};
}

void ContentServer::Hold(const std::string& path) {
  std::lock_guard lock(mutex_);
  held_[path] = true;
}

void ContentServer::Release(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    held_.erase(path);
  }
  // Waiters for different paths share one condition variable, so all are woken and each checks its
  // own path again.
  released_.notify_all();
}

int ContentServer::Hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

int ContentServer::TotalHits() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::vector<std::string> ContentServer::Order() const {
  std::lock_guard lock(mutex_);
  return order_;
}

std::string ContentServer::LastPostBody(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = posts_.find(path);
  return it == posts_.end() ? std::string() : it->second;
}

void ContentServer::Serve(const httplib::Request& req, httplib::Response& res) {
  Entry entry;
  {
    std::unique_lock lock(mutex_);
    // Counted before the hold, so a test can tell that a held request has arrived.
    ++hits_[req.path];
    ++total_;
    order_.push_back(req.path);
    if (req.method == "POST") posts_[req.path] = req.body;
    // The wait gives up the mutex, so Put and Release can run meanwhile. After 10 seconds the
    // request is answered even if still held.
    released_.wait_for(lock, std::chrono::seconds(10), [&] { return !held_.count(req.path); });
    // Looked up after the wait, so a body put while the path was held is the one served.
    const auto it = entries_.find(req.path);
    if (it == entries_.end()) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    // Copied so that the answer is built without the lock.
    entry = it->second;
  }
  res.status = entry.status;
  if (entry.declared > entry.body.size()) {
    // httplib calls the provider after Serve has returned, so the lambda shares ownership of the
    // body.
    auto body = std::make_shared<std::string>(entry.body);
    res.set_content_provider(entry.declared, "application/octet-stream",
                             [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               // With 3 bytes of 10 declared, the first call sends 3; the next
                               // starts at offset 3 and returns false, which ends the answer
                               // short.
                               if (offset >= body->size()) return false;
                               return sink.write(body->data() + offset, body->size() - offset);
                             });
    return;
  }
  res.set_content(entry.body, "application/octet-stream");
}

}  // namespace loader_test
