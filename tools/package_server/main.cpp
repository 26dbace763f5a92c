// package_server: serves one package file on 127.0.0.1 for the demo and for
// trying the download panel by hand.
//
//   package_server FILE [MODE]     MODE: ranges (default), ignore-range, stall,
//                                  early-close, no-length, zero-length, not-found,
//                                  trickle
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "package_server/package_server.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: package_server FILE [MODE]\n");
    return 2;
  }
  using package_server::Mode;
  package_server::PackageServer server(argv[1]);
  const std::string mode = argc > 2 ? argv[2] : "ranges";
  if (mode == "ignore-range")
    server.SetMode(Mode::IgnoreRange);
  else if (mode == "stall")
    server.SetMode(Mode::Stall, 65536);
  else if (mode == "early-close")
    server.SetMode(Mode::EarlyClose, 65536);
  else if (mode == "no-length")
    server.SetMode(Mode::NoLength);
  else if (mode == "zero-length")
    server.SetMode(Mode::ZeroLength);
  else if (mode == "not-found")
    server.SetMode(Mode::NotFound);
  else if (mode == "trickle")
    server.SetMode(Mode::Trickle, 65536);
  std::printf("%s\n", server.Url().c_str());
  std::fflush(stdout);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  int signal = 0;
  sigwait(&set, &signal);
  return 0;
}
