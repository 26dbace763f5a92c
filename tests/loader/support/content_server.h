// A content server for loader tests: cpp-httplib on an ephemeral port of
// 127.0.0.1, serving bodies put by path, counting requests per path, and
// able to hold a path's answers until released (to keep a download in
// flight). Stopped when the object goes.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loader_test {

class ContentServer {
 public:
  ContentServer();
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  std::string Base() const;                         // "http://127.0.0.1:port"
  std::string Url(const std::string& path) const { return Base() + path; }

  void Put(const std::string& path, std::string body, int status = 200);
  void Put(const std::string& path, const std::vector<std::uint8_t>& body, int status = 200);
  // Announces `declared` bytes but sends only `body` and drops the connection.
  void PutTruncated(const std::string& path, std::string body, std::size_t declared);
  // Answers for `path` wait until Release (or a 10 s bound).
  void Hold(const std::string& path);
  void Release(const std::string& path);

  // Requests seen for `path` (query ignored), and in total.
  int Hits(const std::string& path) const;
  int TotalHits() const;
  // Paths in the order they were asked for.
  std::vector<std::string> Order() const;
  // Body of the last POST to `path`.
  std::string LastPostBody(const std::string& path) const;

 private:
  struct Entry {
    std::string body;
    int status = 200;
    std::size_t declared = 0;  // > body.size(): truncated answer
  };
  void Serve(const httplib::Request& req, httplib::Response& res);

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, Entry> entries_;
  std::map<std::string, bool> held_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::string> posts_;
  std::vector<std::string> order_;
  int total_ = 0;
};

}  // namespace loader_test
