// The HTTP client's connections against nginx on 127.0.0.1: requests sent
// side by side share one HTTP/2 connection where TLS offers it, and an
// HTTP/1.1 server's connections are reused by the next requests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/http/http_client.h"
#include "platform/http/http_request.h"
#include "platform/objects/player.h"
#include "support/file_bytes.h"
#include "support/nginx_server.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Must be divisible by the batches of each case, since the log is expected to hold exactly this
// many lines: 24 / 1 = 24 and 24 / 3 = 8.
constexpr int kFiles = 24;

// Length and letter both depend on i, so a body delivered to the wrong request does not match: f0
// is 20000 times 'a', f23 is 20023 times 'x'.
std::string Bytes(int i) { return std::string(20000 + i, static_cast<char>('a' + i % 26)); }

struct ConnectionCase {
  const char* name;
  bool tls;
  const char* protocol;  // as nginx logs the request line's end
  int batches;           // of kFiles / batches requests, one batch after the other
  std::size_t connections;
};

class HttpConnectionsTest : public ::testing::TestWithParam<ConnectionCase> {
 protected:
  void SetUp() override {
    if (!test_support::NginxServer::Binary()) GTEST_SKIP() << "nginx is not installed (scripts/setup installs it)";
    std::filesystem::create_directories(Root());
    for (int i = 0; i < kFiles; ++i) test_support::WriteFile(Root() + "/f" + std::to_string(i) + ".bin", Bytes(i));
  }
  void TearDown() override { player_.reset(); }

  std::string Root() const { return folder_.path() + "/root"; }
  // A self-signed certificate for 127.0.0.1, which the requests trust alone.
  bool MakeCertificate() {
    // The address has to stand in subjectAltName for the client to match it against the URL's
    // host, and -nodes leaves the key without a passphrase so a server can load it unattended.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout " +
        Key() + " -out " + Certificate() + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }
  std::string Certificate() const { return folder_.path() + "/cert.pem"; }
  std::string Key() const { return folder_.path() + "/key.pem"; }

  // Drives all requests together through one player, for at most ten seconds of real time. The
  // result is false when some request is still running then, which lets the caller's ASSERT end
  // the test.
  bool RunUntilDone(const std::vector<std::shared_ptr<HttpRequest>>& requests) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    const auto done = [&] {
      for (const auto& request : requests) {
        if (!request->isDone()) return false;
      }
      return true;
    };
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      player_->Tick();
      // Asks done() again because the Tick may have finished the last request, and waiting for
      // work would then only lose time.
      if (auto* client = HttpClient::Current(); client && !done()) client->WaitForWork(0.02);
    }
    return done();
  }

  // Order matters: the player holds a pointer to clock_, so it is declared after the clock and
  // destroyed before it.
  test_support::TempFolder folder_{"vardel-http-connections"};
  ManualClock clock_;
  std::unique_ptr<Player> player_ = std::make_unique<Player>(&clock_);
};

TEST_P(HttpConnectionsTest, SideBySideRequestsShareTheirConnections) {
  const ConnectionCase& c = GetParam();
  test_support::NginxOptions options{.root = Root()};
  if (c.tls) {
    if (!MakeCertificate()) GTEST_SKIP() << "openssl cannot make a test certificate";
    options.certificate = Certificate();
    options.key = Key();
  }
  test_support::NginxServer nginx(options);
  ASSERT_TRUE(nginx.running()) << nginx.error();
  const int perBatch = kFiles / c.batches;
  for (int batch = 0; batch < c.batches; ++batch) {
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (int i = batch * perBatch; i < (batch + 1) * perBatch; ++i) {
      auto request = HttpRequest::Get(nginx.Base() + "f" + std::to_string(i) + ".bin");
      if (c.tls) request->options().caFile = Certificate();
      request->Send();
      requests.push_back(request);
    }
    // A batch has to be complete before the next one is sent. Its connections are idle by then and
    // can be taken again; overlapping batches would open more than the case expects.
    ASSERT_TRUE(RunUntilDone(requests));
    for (int i = 0; i < perBatch; ++i) {
      const auto& request = requests[static_cast<std::size_t>(i)];
      ASSERT_EQ(request->error(), std::nullopt) << request->url();
      EXPECT_EQ(request->text(), Bytes(batch * perBatch + i)) << request->url();
    }
  }
  const std::vector<test_support::AccessLine> log = nginx.AccessLog(static_cast<std::size_t>(kFiles));
  // Exactly one line per file: a request sent twice would show up as an extra line.
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kFiles));
  std::set<long long> connections;
  for (const auto& line : log) {
    EXPECT_TRUE(line.request.ends_with(c.protocol)) << line.request;
    // The set keeps each connection number once, so 24 lines served over 8 connections leave 8
    // entries.
    connections.insert(line.connection);
  }
  EXPECT_EQ(connections.size(), c.connections);
}

// The first case sends 24 requests at once over one multiplexed connection. HTTP/1.1 carries one
// exchange at a time on a connection, so its count equals the batch size, 24 / 3 = 8.
INSTANTIATE_TEST_SUITE_P(Cases, HttpConnectionsTest,
                         ::testing::Values(ConnectionCase{"Http2OverTls", true, "HTTP/2.0", 1, 1},
                                           // Eight at once open eight connections, which the next two batches reuse.
                                           ConnectionCase{"Http11KeptAlive", false, "HTTP/1.1", 3, 8}),
                         [](const ::testing::TestParamInfo<ConnectionCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace platform
