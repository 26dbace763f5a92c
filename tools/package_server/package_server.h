// A loopback HTTP server for one package file, with the faults a download
// must survive. It answers HEAD and GET (with or without a Range) for any
// path, one request per connection, on an ephemeral port of 127.0.0.1, and
// reads the body from the file with pread so a large package costs no memory.
//
//   package_server::PackageServer server(path);
//   server.SetMode(package_server::Mode::IgnoreRange);
//   std::string url = server.Url();       // "http://127.0.0.1:port/package.apk"
//
// Modes:
//   Ranges       206 for "bytes=N-", 200 without a range (the default)
//   IgnoreRange  always 200 with the whole file
//   Stall        sends `faultAfter` bytes of the body, then nothing until
//                Release() or the server stops
//   EarlyClose   announces the full length, sends `faultAfter` bytes, closes
//   NoLength     HEAD answers without Content-Length
//   ZeroLength   HEAD answers "Content-Length: 0"
//   NotFound     404 for everything
//   Trickle      sends `faultAfter` bytes of the body every 100 ms
//
// Thread-safety: all members may be called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace package_server {

enum class Mode { Ranges, IgnoreRange, Stall, EarlyClose, NoLength, ZeroLength, NotFound, Trickle };

class PackageServer {
 public:
  explicit PackageServer(std::string filePath);
  ~PackageServer();
  PackageServer(const PackageServer&) = delete;
  PackageServer& operator=(const PackageServer&) = delete;

  std::string Url() const;
  int port() const { return port_; }

  void SetMode(Mode mode, std::uint64_t faultAfter = 0);
  // Ends a stall: the stalled connection closes.
  void Release();
  // The Range header of every GET, "" when there was none.
  std::vector<std::string> Ranges() const;
  int HeadCount() const { return heads_.load(); }

 private:
  void Accept();
  void Serve(int fd);
  bool SendBody(int fd, std::uint64_t from, std::uint64_t count);

  std::string filePath_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> heads_{0};
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  Mode mode_ = Mode::Ranges;
  std::uint64_t faultAfter_ = 0;
  std::vector<std::string> ranges_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace package_server
