/*
 * Answers HTTP requests for one file, using an acceptor thread that starts a separate thread for
 * each connection. A connection thread reads the request head, copies the current mode under
 * mutex_, records the request, sends one reply and closes. The mutex also guards the release flag
 * and the thread list, while the stop flag is atomic so that loops can test it without locking.
 * Shutdown ends the acceptor first and then joins the connection threads.
 */
#include "package_server/package_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string_view>

namespace package_server {
namespace {

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // send may take only part of the data, so the loop drops what went out and retries.
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads up to the end of the request head; empty on a closed connection.
std::string ReadHead(int fd) {
  std::string head;
  char buffer[4096];
  // Searching the whole buffer each time finds a terminator split across two reads. The size test
  // stops a head that never ends.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    // The five seconds apply to each wait, not to the whole head.
    if (::poll(&p, 1, 5000) <= 0) return {};
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    head.append(buffer, static_cast<std::size_t>(n));
  }
  return head;
}

std::string Header(const std::string& head, std::string_view name) {
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    // Stepping past the line break first means the request line is never matched as a header.
    at += 2;
    if (head.size() - at < name.size() + 1) break;
    if (strncasecmp(head.c_str() + at, name.data(), name.size()) == 0 && head[at + name.size()] == ':') {
      std::size_t begin = at + name.size() + 1;
      while (begin < head.size() && head[begin] == ' ') ++begin;
      return head.substr(begin, head.find("\r\n", begin) - begin);
    }
  }
  return {};
}

}  // namespace

PackageServer::PackageServer(std::string filePath) : filePath_(std::move(filePath)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The port stays zero, so bind picks a free one; getsockname below reads back which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listenFd_, 16);
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, because the thread uses the listening socket at once.
  acceptor_ = std::thread([this] { Accept(); });
}

PackageServer::~PackageServer() {
  stopping_ = true;
  Release();
  ::shutdown(listenFd_, SHUT_RDWR);
  // Once the acceptor has ended, no thread can be added to connections_, so the swap below takes
  // them all.
  acceptor_.join();
  ::close(listenFd_);
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  // Joined without holding mutex_, since a connection thread may still need it to finish its
  // request.
  for (auto& connection : connections) connection.join();
}

std::string PackageServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/package.apk"; }

void PackageServer::SetMode(Mode mode, std::uint64_t faultAfter) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
  faultAfter_ = faultAfter;
  // Re-arms the stall, so an earlier Release() doesn't let later stalled connections through.
  release_ = false;
}

void PackageServer::Release() {
  std::lock_guard lock(mutex_);
  release_ = true;
  released_.notify_all();
}

std::vector<std::string> PackageServer::Ranges() const {
  std::lock_guard lock(mutex_);
  return ranges_;
}

void PackageServer::Accept() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 100 ms timeout lets the loop notice stopping_ even when nobody connects.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] {
      // sendfile to a peer that went away raises SIGPIPE in this thread;
      // blocked here, it becomes the EPIPE that ends the answer.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      Serve(fd);
      ::close(fd);
    });
  }
}

// Opens the file anew on each call, so concurrent connections share no descriptor. A stop request
// ends the loop early but still returns true; false means the open or a send failed.
bool PackageServer::SendBody(int fd, std::uint64_t from, std::uint64_t count) {
  const int file = ::open(filePath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  off_t offset = static_cast<off_t>(from);
  bool ok = true;
  while (count > 0 && !stopping_) {
    // sendfile advances offset by what it sent. Capping a call at 1 MiB lets stopping_ be tested
    // between pieces of a large file.
    const ssize_t n = ::sendfile(fd, file, &offset, count > (1u << 20) ? (1u << 20) : count);
    if (n <= 0) {
      ok = false;
      break;
    }
    count -= static_cast<std::uint64_t>(n);
  }
  ::close(file);
  return ok;
}

void PackageServer::Serve(int fd) {
  const std::string head = ReadHead(fd);
  if (head.empty()) return;
  const bool isHead = head.starts_with("HEAD ");
  struct stat info {};
  const std::uint64_t size = ::stat(filePath_.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  Mode mode;
  std::uint64_t faultAfter;
  {
    // Mode and fault size are copied together, so a SetMode() during the reply affects only later
    // requests. Recording happens before the 404 branch, so refused requests are counted too.
    std::lock_guard lock(mutex_);
    mode = mode_;
    faultAfter = faultAfter_;
    if (isHead)
      ++heads_;
    else
      ranges_.push_back(Header(head, "Range"));
  }
  if (mode == Mode::NotFound) {
    SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
    return;
  }
  if (isHead) {
    std::string reply = "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nConnection: close\r\n";
    if (mode == Mode::ZeroLength)
      reply += "Content-Length: 0\r\n";
    else if (mode != Mode::NoLength)
      reply += "Content-Length: " + std::to_string(size) + "\r\n";
    SendAll(fd, reply + "\r\n");
    return;
  }
  std::uint64_t from = 0;
  const std::string range = Header(head, "Range");
  // Parsing stops at the dash: "bytes=400-" gives 400.
  if (mode != Mode::IgnoreRange && range.starts_with("bytes=")) from = std::strtoull(range.c_str() + 6, nullptr, 10);
  if (from > size) {
    SendAll(fd, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  // For a 1000-byte file and from 400, count is 600 and the range header reads "bytes
  // 400-999/1000".
  const std::uint64_t count = size - from;
  // "bytes=0-" also gets a 206, although it starts at zero.
  std::string reply = from > 0 || (!range.empty() && mode != Mode::IgnoreRange) ? "HTTP/1.1 206 Partial Content\r\n"
                                                                                : "HTTP/1.1 200 OK\r\n";
  if (reply.find("206") != std::string::npos) {
    reply += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(size ? size - 1 : 0) + "/" +
             std::to_string(size) + "\r\n";
  }
  reply += "Content-Type: application/vnd.android.package-archive\r\nContent-Length: " + std::to_string(count) +
           "\r\nConnection: close\r\n\r\n";
  if (!SendAll(fd, reply)) return;
  if (mode == Mode::Stall || mode == Mode::EarlyClose) {
    // The header has already promised count bytes, so a smaller faultAfter leaves the client
    // short. If faultAfter is at least count, the full body goes out.
    SendBody(fd, from, faultAfter < count ? faultAfter : count);
    if (mode == Mode::Stall) {
      std::unique_lock lock(mutex_);
      // The predicate is tested before waiting, so a Release() made while the body was being sent
      // still counts. Without one, the connection closes after ten seconds.
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_ || stopping_.load(); });
    }
    return;
  }
  // A zero faultAfter would make every chunk empty and the loop endless, so that case falls
  // through to a plain send.
  if (mode == Mode::Trickle && faultAfter > 0) {
    for (std::uint64_t sent = 0; sent < count && !stopping_;) {
      // With count 150000 and faultAfter 65536, the chunks are 65536, 65536 and 18928.
      const std::uint64_t chunk = count - sent < faultAfter ? count - sent : faultAfter;
      if (!SendBody(fd, from + sent, chunk)) return;
      sent += chunk;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return;
  }
  SendBody(fd, from, count);
}

}  // namespace package_server
