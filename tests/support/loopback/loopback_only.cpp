// Linked into every test program: requests for any host but the loopback
// ones go to a proxy address on 127.0.0.1 that refuses every connection, so a
// test that forgets to point the client at its own server fails at once with
// a connection error instead of waiting on, or reaching, the network. The
// settings are environment variables, so programs the tests start (the
// player) inherit them.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// A port on 127.0.0.1 bound for the life of the process without listening:
// connections to it are refused, and nobody else can take it meanwhile.
int RefusingPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 9;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return 9;  // discard: nothing listens there on a test machine
  }
  return ntohs(address.sin_port);
}

const bool kLoopbackOnly = [] {
  const std::string proxy = "http://127.0.0.1:" + std::to_string(RefusingPort());
  for (const char* name : {"http_proxy", "https_proxy", "ALL_PROXY", "all_proxy"}) ::setenv(name, proxy.c_str(), 1);
  for (const char* name : {"no_proxy", "NO_PROXY"}) ::setenv(name, "127.0.0.1,localhost,::1", 1);
  return true;
}();

}  // namespace
