// nginx as a production static server for tests and benchmarks: started on a
// free port of 127.0.0.1 with its own configuration, prefix, pid file, logs
// and temporary folders in a fresh folder, in the foreground (daemon off),
// serving a folder; its workers run as the current user, also as root, so
// whatever the test can read nginx can serve. Stopped when the object goes.
//
//   if (!test_support::NginxServer::Binary()) GTEST_SKIP() << "nginx is not installed";
//   test_support::NginxServer nginx({.root = tree});
//   ASSERT_TRUE(nginx.running()) << nginx.error();
//   fetch(nginx.Base() + "ab/x.bin");
//   nginx.AccessLog();   // one line per request: see AccessLine
//
// Thread-safety: one thread owns the object; nginx itself answers from its
// own process.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace test_support {

struct NginxOptions {
  std::string root;  // the folder served at "/"
  // PEM files: with both, nginx speaks TLS and offers HTTP/2 (ALPN), and
  // Base() is an https address. ({}: designated initialisers may leave them out.)
  std::string certificate{};
  std::string key{};
};

// One request as nginx logged it.
struct AccessLine {
  std::string request;  // "GET /ab/x.bin?m HTTP/1.1"
  int status = 0;
  std::string range;                 // the Range header, "-" when none
  long long connection = 0;          // the connection's serial number
  long long connectionRequests = 0;  // requests made over it so far
  long long bodyBytes = 0;
};

class NginxServer {
 public:
  // The nginx program, or nullopt when it is not installed.
  static std::optional<std::string> Binary();

  explicit NginxServer(NginxOptions options);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  bool running() const { return pid_ > 0; }
  // Why it did not start.
  const std::string& error() const { return error_; }
  // "http://127.0.0.1:port/" (https with TLS)
  std::string Base() const;
  // Every request logged so far, oldest first. nginx logs a request after
  // its last byte went out, so a client may finish first: with `atLeast`,
  // waits (up to 10 s) until that many lines are there.
  std::vector<AccessLine> AccessLog(std::size_t atLeast = 0) const;

 private:
  bool Start(const std::string& binary, int port);
  std::vector<AccessLine> ReadAccessLog() const;
  void Stop();

  NginxOptions options_;
  TempFolder prefix_{"nginx"};
  int port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace test_support
