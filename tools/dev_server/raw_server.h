// A loopback server for answers a well-behaved server library never sends:
// a Content-Length that is not a number, a redirect without Location, a
// lying Content-Range, an endless or metered body. It listens on an
// ephemeral port of 127.0.0.1 and hands each connection, once its request
// head has arrived, to the test's answer function on the server's thread;
// connections are served one after another and closed when the answer
// returns. The content server's answers that reset a connection or ignore a
// range come from one too.
//
//   dev_server::RawHttpServer server([](dev_server::RawConnection& c) {
//     c.Send("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n");
//   });
//   auto request = HttpRequest::Get(server.Url("/x"));
//
// An answer that loops must stop when Send() returns false (the client went,
// or the server is stopping). The destructor stops the server and joins it.
// holding() tells a test whose clock stands in for the network's silence
// that the answer is pausing on purpose, not merely slow to be scheduled.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace dev_server {

class RawConnection {
 public:
  RawConnection(int socket, std::string head, const std::atomic<bool>& stopping, std::atomic<bool>& pausing)
      : socket_(socket), head_(std::move(head)), stopping_(stopping), pausing_(pausing) {}
  // The request line and headers.
  const std::string& head() const { return head_; }
  // Writes all of `bytes`; false once the peer is gone or the server stops.
  bool Send(std::string_view bytes);
  // Sleeps, waking early when the server stops; false then.
  bool Pause(std::chrono::milliseconds time);
  bool stopping() const { return stopping_.load(); }
  // The close after the answer resets the connection (RST) instead of
  // ending it.
  void ResetOnClose();
  bool resetting() const { return resetting_; }

 private:
  int socket_;
  bool resetting_ = false;
  std::string head_;
  const std::atomic<bool>& stopping_;
  std::atomic<bool>& pausing_;
};

class RawHttpServer {
 public:
  using Answer = std::function<void(RawConnection&)>;
  // Throws std::runtime_error when it cannot listen.
  explicit RawHttpServer(Answer answer);
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  std::string Url(const std::string& path) const;
  int port() const { return port_; }
  int connections() const { return connections_.load(); }
  // An answer is in Pause().
  bool holding() const { return pausing_.load(); }

 private:
  void Serve();

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::atomic<bool> pausing_{false};
  std::thread thread_;
};

}  // namespace dev_server
