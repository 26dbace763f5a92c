// Servers and networks that misbehave, met through the loader as a game
// module loads a file it wants cached (NetLoadData::LoadNetworkData with
// isSaveFile). Every answer that is not the whole file must fail within the
// limit of the rule that catches it + 5 s on the player's clock, call back
// with null, name its reason in the loader's error line and leave no cache
// file; what is cached never holds a byte beyond the declared length.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "loader/loaded_value.h"
#include "loader/net_load_data.h"
#include "platform/http/http_client.h"
#include "reliability/support/loader_session.h"
#include "support/content_server.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/raw_http_server.h"
#include "support/saved_settings.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Answer;
using test_support::Fault;
using test_support::Gzip;
using test_support::RawConnection;
using test_support::RawHttpServer;
using test_support::ReadFile;

constexpr std::size_t kMemoryCap = 1 << 20;

// A socket that listens on 127.0.0.1 and never accepts: the kernel completes
// the connection, nobody ever reads the request.
class SilentListener {
 public:
  SilentListener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(socket_, 4);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(socket_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) found.push_back(it->path().string());
  }
  return found;
}

// The cases set their answers up through the fixture's servers.
class HostileServerTest : public ::testing::Test {
 public:
  void SetUp() override { platform::HttpClient::Defaults().maxBodyBytes = kMemoryCap; }

  // A raw server kept until the test ends.
  std::string Raw(const std::string& path, RawHttpServer::Answer answer) {
    raws_.push_back(std::make_unique<RawHttpServer>(std::move(answer)));
    return raws_.back()->Url(path);
  }
  std::string RawReply(const std::string& reply) {
    return Raw("/x", [reply](RawConnection& c) { c.Send(reply); });
  }

  test_support::SavedSettings settings_;
  test_support::ContentServer server_;
  std::vector<std::unique_ptr<RawHttpServer>> raws_;
  std::vector<std::unique_ptr<SilentListener>> silent_;
};

struct HostileCase {
  const char* name;
  std::function<std::string(HostileServerTest&)> url;  // sets the answer up
  // Player seconds the rule that catches it allows (the player's clock then
  // moves a second per frame); 0: caught without waiting.
  double limit;
  const char* reason;  // in the error line; null: the load succeeds
  std::string cached;  // on success: the cache file's bytes
};

TEST_F(HostileServerTest, EveryBadAnswerFailsInTimeAndLeavesNoCacheFile) {
  const std::string body(1000, 'b');
  const double stall = platform::HttpClient::Defaults().stallTimeout;
  const double slow = platform::HttpClient::Defaults().lowSpeedSeconds;
  const std::vector<HostileCase> cases = {
      {"idle after headers",
       [](HostileServerTest& t) {
         t.server_.Put("/idle", Answer{.body = "", .fault = Fault::Stall, .declared = 1000});
         return t.server_.Url("/idle");
       },
       stall, "stalled|too slow", ""},
      {"idle in the body",
       [&](HostileServerTest& t) {
         t.server_.Put("/half", Answer{.body = body.substr(0, 400), .fault = Fault::Stall, .declared = 1000});
         return t.server_.Url("/half");
       },
       stall, "stalled|too slow", ""},
      {"trickle",
       [&](HostileServerTest& t) {
         t.server_.Put("/trickle", Answer{.body = std::string(100000, 't'), .fault = Fault::Trickle, .interval = 2ms});
         return t.server_.Url("/trickle");
       },
       slow, "too slow|stalled", ""},
      {"endless body",
       [](HostileServerTest& t) {
         return t.Raw("/x", [](RawConnection& c) {
           if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
           const std::string chunk(64 * 1024, 'e');
           while (c.Send(chunk)) {
           }
         });
       },
       0, "exceeds the limit", ""},
      {"never accepted",
       [](HostileServerTest& t) {
         t.silent_.push_back(std::make_unique<SilentListener>());
         return t.silent_.back()->Url("/x");
       },
       stall, "stalled|too slow", ""},
      {"accepted, never answered",
       [](HostileServerTest& t) { return t.Raw("/x", [](RawConnection& c) { c.Pause(60s); }); }, stall,
       "stalled|too slow", ""},
      {"shorter than its Content-Length",
       [&](HostileServerTest& t) {
         t.server_.Put("/short", Answer{.body = body.substr(0, 300), .fault = Fault::Short, .declared = 1000});
         return t.server_.Url("/short");
       },
       0, "partial|Partial", ""},
      {"reset inside its Content-Length",
       [&](HostileServerTest& t) {
         t.server_.Put("/reset", Answer{.body = body.substr(0, 300), .fault = Fault::Reset, .declared = 1000});
         return t.server_.Url("/reset");
       },
       0, "reset|Recv failure|partial", ""},
      {"longer than its Content-Length",
       [&](HostileServerTest& t) {
         return t.RawReply("HTTP/1.1 200 OK\r\nContent-Length: 600\r\nConnection: close\r\n\r\n" + body);
       },
       0, nullptr, body.substr(0, 600)},
      {"Content-Length not a number",
       [&](HostileServerTest& t) { return t.RawReply("HTTP/1.1 200 OK\r\nContent-Length: 1e3\r\n\r\n" + body); }, 0,
       "Content-Length", ""},
      {"206 to a request without a Range",
       [&](HostileServerTest& t) {
         return t.RawReply(
             "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-299/1000\r\nContent-Length: 300\r\n\r\n" +
             body.substr(0, 300));
       },
       0, "206", ""},
      {"redirect loop",
       [](HostileServerTest& t) {
         t.server_.Handle("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
         return t.server_.Url("/loop");
       },
       0, "[Rr]edirect", ""},
      {"redirect without a Location",
       [](HostileServerTest& t) { return t.RawReply("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"); }, 0, "302",
       ""},
      {"gzip past the memory cap",
       [](HostileServerTest& t) {
         const auto bomb = std::make_shared<std::string>(Gzip(std::string(16 * kMemoryCap, 'z')));
         t.server_.Handle("/bomb", [bomb](const httplib::Request&, httplib::Response& res) {
           res.set_header("Content-Encoding", "gzip");
           res.set_content(*bomb, "application/octet-stream");
         });
         return t.server_.Url("/bomb");
       },
       0, "exceeds the limit", ""},
      {"error status with a body",
       [](HostileServerTest& t) {
         t.server_.Put("/gone", "not here", 404);
         return t.server_.Url("/gone");
       },
       0, "404", ""},
  };
  // Queued, as game modules load; immediate, as the update service fetches content files.
  for (const bool now : {false, true}) {
    for (const HostileCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (now ? ", immediate" : ", queued"));
      test_support::TempFolder cache("hostile-server");
      test_support::ScopedLogCapture capture;
      reliability_test::LoaderSession session(cache.path());
      const std::string url = c.url(*this);
      bool called = false;
      VardelEngine::LoadedBytes bytes;
      double answeredAt = -1;
      const double start = session.clock().Now();
      InterSource::NetLoadData::_instance().LoadNetworkData(
          url, VardelEngine::LoadCallback::Lambda([&](const std::any& value, const std::any&) {
            called = true;
            bytes = VardelEngine::LoadedValue::Bytes(value);
            answeredAt = session.clock().Now();
          }),
          {}, true, now);
      // Real time is bounded too, so a rule that does not fire cannot hang the test.
      ASSERT_TRUE(session.RunUntil([&] { return called; }, 20, c.limit > 0 ? 1.0 : 0.0)) << "no answer";
      EXPECT_LE(answeredAt - start, c.limit + 5);
      const std::vector<std::string> files = FilesBelow(cache.path());
      if (!c.reason) {
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.cached);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(ReadFile(files[0]), c.cached);
        continue;
      }
      EXPECT_FALSE(bytes);
      EXPECT_EQ(files, std::vector<std::string>{}) << "a failed answer left a cache file";
      bool named = false;
      for (const auto& line : capture.Lines()) {
        if (line.message.find("!!! Loader load error: " + url) != std::string::npos) {
          named = std::regex_search(line.message, std::regex(c.reason));
          if (!named) ADD_FAILURE() << line.message;
        }
      }
      EXPECT_TRUE(named) << "no error line naming " << c.reason;
    }
  }
}

}  // namespace
