/*
 * Runs nginx as a child process and reads back what it logged. The constructor finds the program,
 * then makes up to three attempts, each with a newly probed port: Start writes the configuration
 * into the prefix folder, forks, and polls until the port accepts a connection. Only a successful
 * start sets pid_, which running() and Stop() go by; a failed one leaves its reason in error_. The
 * log format written by Config and the parser in ReadAccessLog are two halves of one contract and
 * must change together.
 */
#include "support/nginx_server.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/file_bytes.h"

namespace test_support {
namespace {

namespace fs = std::filesystem;

// A port nobody listens on now; nginx binds it a moment later.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind lets the kernel choose a free one and getsockname reads back which
  // it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

// The readiness probe for Start: a connect to loopback succeeds only once something listens on the
// port, and is refused at once before that.
bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

// As root the master starts its workers as another user (nobody by
// default), who may not read the test's folders: keep them as root.
std::string UserLine() {
  if (::geteuid() != 0) return "";
  const passwd* user = ::getpwuid(::geteuid());
  // The group is named explicitly because nginx otherwise looks for a group with the same name as
  // the user, which need not exist.
  const group* primary = user ? ::getgrgid(user->pw_gid) : nullptr;
  if (!user || !primary) return "";
  return std::string("user ") + user->pw_name + " " + primary->gr_name + ";\n";
}

std::string Config(const std::string& prefix, const std::string& root, int port, const NginxOptions& options) {
  // TLS needs both files; with only one set the server speaks plain HTTP. Base() repeats this test
  // to choose the scheme, so keep the two alike.
  const bool tls = !options.certificate.empty() && !options.key.empty();
  std::ostringstream c;
  // With the daemon off, the forked child stays the nginx master, so the pid from fork is the one
  // to signal and wait for. The log fields are separated by tabs because the request itself
  // contains spaces.
  c << "daemon off;\n"
    << UserLine() << "worker_processes 1;\n"
    << "pid " << prefix << "/nginx.pid;\n"
    << "error_log " << prefix << "/error.log warn;\n"
    << "events { worker_connections 256; }\n"
    << "http {\n"
    << "  types { application/octet-stream bin assetbundle; application/json json; text/plain txt; }\n"
    << "  default_type application/octet-stream;\n"
    << "  log_format probe '$request\\t$status\\t$http_range\\t$connection\\t$connection_requests\\t"
       "$body_bytes_sent';\n"
    << "  access_log " << prefix << "/access.log probe;\n"
    << "  client_body_temp_path " << prefix << "/client_body;\n"
    << "  proxy_temp_path " << prefix << "/proxy;\n"
    << "  fastcgi_temp_path " << prefix << "/fastcgi;\n"
    << "  uwsgi_temp_path " << prefix << "/uwsgi;\n"
    << "  scgi_temp_path " << prefix << "/scgi;\n"
    << "  sendfile on;\n"
    << "  keepalive_timeout 60s;\n"
    << "  keepalive_requests 100000;\n"
    << "  server {\n"
    << "    listen 127.0.0.1:" << port << (tls ? " ssl http2" : "") << ";\n"
    << (tls ? "    ssl_certificate " + fs::absolute(options.certificate).string() + ";\n    ssl_certificate_key " +
                  fs::absolute(options.key).string() + ";\n"
            : "")
    << "    root " << root << ";\n"
    << "  }\n}\n";
  return c.str();
}

}  // namespace

std::optional<std::string> NginxServer::Binary() {
  // The sbin folders are searched last, as an ordinary user's PATH often lacks them.
  std::string path = "/usr/sbin:/usr/local/sbin";
  if (const char* env = std::getenv("PATH")) path = std::string(env) + ":" + path;
  std::stringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/nginx";
    // An empty piece, as in "/usr/bin::/bin", would otherwise turn into "/nginx" in the root
    // folder.
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

NginxServer::NginxServer(NginxOptions options) : options_(std::move(options)) {
  const auto binary = Binary();
  if (!binary) {
    error_ = "nginx is not installed";
    return;
  }
  // The port may be taken between the probe and nginx's bind: try again.
  for (int attempt = 0; attempt < 3 && !running(); ++attempt) Start(*binary, FreePort());
}

NginxServer::~NginxServer() { Stop(); }

// Returns true once the port answers. Every failing path leaves no child behind, so the
// constructor can simply call it again; the next attempt overwrites the configuration with its own
// port.
bool NginxServer::Start(const std::string& binary, int port) {
  const std::string conf = prefix_.path() + "/nginx.conf";
  WriteFile(conf, Config(prefix_.path(), fs::absolute(options_.root).string(), port, options_));
  const std::string errorLog = prefix_.path() + "/error.log";
  const pid_t pid = ::fork();
  if (pid == 0) {
    // -e: the log of the start itself, before the configuration is read.
    ::execl(binary.c_str(), "nginx", "-p", prefix_.path().c_str(), "-c", conf.c_str(), "-e", errorLog.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) {
    error_ = "fork failed";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // An early exit, such as a port that was taken or the 127 of a failed exec, ends the wait at
    // once instead of using up the 10 s. This call also reaps the child.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      error_ = "nginx exited at start: " + ReadFile(errorLog);
      return false;
    }
    if (Accepts(port)) {
      pid_ = pid;
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  error_ = "nginx did not listen within 10 s: " + ReadFile(errorLog);
  return false;
}

void NginxServer::Stop() {
  // Besides making a second call harmless, this keeps -1 from reaching kill, where it would mean
  // every process the user may signal.
  if (pid_ <= 0) return;
  // SIGTERM: the fast shutdown; the master takes its workers with it.
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  // waitpid gives 0 while the master still runs; after 5 s it is killed outright and reaped by a
  // blocking wait.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

// port_ is 0 until a start succeeds, so the address is of use only while running() holds.
std::string NginxServer::Base() const {
  const bool tls = !options_.certificate.empty() && !options_.key.empty();
  return (tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + "/";
}

// Rereads the whole log every 10 ms. When time runs out it returns the lines it has, so a caller
// must still check the count.
std::vector<AccessLine> NginxServer::AccessLog(std::size_t atLeast) const {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::vector<AccessLine> lines = ReadAccessLog();
  while (lines.size() < atLeast && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lines = ReadAccessLog();
  }
  return lines;
}

// Splits each line at its tabs, in log_format order: "GET /a HTTP/1.1", 206, "bytes=0-3", 5, 2, 4
// gives status 206, connection 5, its second request and 4 body bytes. A log that can't be opened
// gives an empty list.
std::vector<AccessLine> NginxServer::ReadAccessLog() const {
  std::vector<AccessLine> lines;
  std::ifstream log(prefix_.path() + "/access.log");
  for (std::string text; std::getline(log, text);) {
    std::stringstream fields(text);
    AccessLine line;
    std::string status, connection, requests, bytes;
    std::getline(fields, line.request, '\t');
    std::getline(fields, status, '\t');
    std::getline(fields, line.range, '\t');
    std::getline(fields, connection, '\t');
    std::getline(fields, requests, '\t');
    std::getline(fields, bytes, '\t');
    line.status = std::atoi(status.c_str());
    line.connection = std::atoll(connection.c_str());
    line.connectionRequests = std::atoll(requests.c_str());
    line.bodyBytes = std::atoll(bytes.c_str());
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace test_support
