/*
 * Runs the development server in-process and talks to its init, content and report endpoints over
 * loopback HTTP. The fixture makes a temporary folder, starts the server on a tree inside it and
 * then writes the files. Most tests use the httplib client; the last two use a raw socket class,
 * because they depend on one connection staying open between requests. Faults and recorded queries
 * and reports live in the server, which is new for each test.
 */
#include "dev_server/dev_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "util/base64.h"

namespace dev_server {
namespace {

class DevServerTest : public ::testing::Test {
 protected:
  // The server is a member, so it is already constructed when this body creates the tree: the
  // files have to be found at request time. "secret" is put beside the tree, outside the content
  // root.
  DevServerTest() {
    std::filesystem::create_directories(temp_.path() + "/tree/and/ab");
    std::ofstream(temp_.path() + "/tree/and/ab/a.txt") << kText;
    std::ofstream(temp_.path() + "/secret") << "outside";
  }

  static constexpr const char* kText = "0123456789abcdefghij";
  // Has to stay above server_, whose initializer uses its path.
  test_support::TempFolder temp_{"dev-server"};
  // The reply contains placeholders for the content and report addresses, which the init test
  // expects to be filled in.
  DevServer server_{{.contentRoot = temp_.path() + "/tree",
                     .initReply = R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
                                  R"("report_url":"${REPORT_URL}"}})"}};
};

// The 5 second read limit turns an answer that does not come into a failed result.
httplib::Client ClientOf(const std::string& base) {
  httplib::Client client(base);
  client.set_read_timeout(5, 0);
  return client;
}

TEST_F(DevServerTest, InitAnswersWithTheOtherEndpointsOrTheServersOwnError) {
  auto client = ClientOf(server_.init().Base());
  auto reply = client.Get("/and_channel/query.php?plat=and&pkg=1.0.0");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, R"({"param_list":{"update_url":")" + server_.ContentUrl() + R"(","update_url2":")" +
                             server_.ContentUrl2() + R"(","report_url":")" + server_.ReportUrl() + R"("}})");
  // Holds the query string without path or question mark. The comparison is with the whole list,
  // so it has to come before the other init requests of this test.
  EXPECT_EQ(server_.InitQueries(), std::vector<std::string>{"plat=and&pkg=1.0.0"});
  EXPECT_EQ(client.Get("/other.php")->status, 404);

  // A non-empty text replaces the JSON reply and is sent behind "HttpError:"; setting an empty one
  // brings the JSON back.
  server_.SetInitError("维护中");
  EXPECT_EQ(client.Get("/query.php")->body, "HttpError:维护中");
  server_.SetInitError("");
  EXPECT_EQ(client.Get("/query.php")->body.front(), '{');
}

TEST_F(DevServerTest, BothContentServersServeTheTreeWithHeadAndRanges) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  for (ContentServer* content : {&server_.content(), &server_.content2()}) {
    auto client = ClientOf(content->Base());
    // The query after the file name must not become part of the path looked up.
    EXPECT_EQ(client.Get("/and/ab/a.txt?3f")->body, kText);
    auto head = client.Head("/and/ab/a.txt");
    ASSERT_TRUE(head);
    // 20 is the length of kText: HEAD announces the size but sends no body.
    EXPECT_EQ(head->get_header_value("Content-Length"), "20");
    EXPECT_TRUE(head->body.empty());
    // Both ends of a byte range are included, so 5-9 is five characters, "56789".
    auto range = client.Get("/and/ab/a.txt", {{"Range", "bytes=5-9"}});
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->body, "56789");
    EXPECT_EQ(client.Get("/and/ab/missing")->status, 404);
    // The file does exist one level above the content root, so the 404 has to come from the path
    // leaving the tree.
    EXPECT_EQ(client.Get("/../secret")->status, 404);
  }
}

TEST_F(DevServerTest, FaultsHitTheirEndpointAndPathForAsManyRequestsAsAsked) {
  // The 2 limits the fault to two requests: two answers of 500, then the file. The star below
  // stands for whichever path is asked.
  server_.content().Fail("/and/ab/a.txt", {.body = {}, .status = 500}, 2);
  server_.content2().Fail("*", {.body = {}, .status = 200, .fault = Fault::Short});
  auto first = ClientOf(server_.content().Base());
  auto second = ClientOf(server_.content2().Base());
  EXPECT_EQ(first.Get("/and/ab/a.txt")->status, 500);
  EXPECT_EQ(first.Get("/and/ab/a.txt")->status, 500);
  EXPECT_EQ(first.Get("/and/ab/a.txt")->body, kText);
  // Half the file, the whole length announced, then the connection closes.
  EXPECT_FALSE(second.Get("/and/ab/a.txt"));
  server_.content2().ClearFaults();
  EXPECT_EQ(second.Get("/and/ab/a.txt")->body, kText);
}

TEST_F(DevServerTest, ReportsAreDecodedFromTheirFormField) {
  const std::string record = "10000\tand\tdevice-1\t1.0.0";
  const std::string data = VardelEngine::Base64::EncodeBase64(record, true);
  auto client = ClientOf(server_.report().Base());
  // Params are sent form-encoded, so Base64 characters such as + and = arrive intact. The server
  // undoes both layers, and the recorded report is the tab-separated text again.
  auto reply = client.Post("/report.php", httplib::Params{{"data", data}});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "ok");
  EXPECT_EQ(server_.Reports(), std::vector<std::string>{record});
}

// One client connection that keeps asking over the same socket, as a
// client that reuses its connections does.
class KeptConnection {
 public:
  explicit KeptConnection(const std::string& base) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(base.substr(base.rfind(':') + 1))));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Only a guard against a hang: a waiting answer would come after the
    // server's 5 s keep-alive timeout freed a worker.
    timeval bound{.tv_sec = 10, .tv_usec = 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    // A failed connect is kept as a flag, and Get then returns an empty string.
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~KeptConnection() { ::close(socket_); }
  // A copy would close the same descriptor a second time.
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;

  // The whole answer (head and body) to a GET of `path`; empty when the
  // connection was closed or nothing came.
  std::string Get(const std::string& path) {
    // HTTP/1.1 keeps a connection open unless one side says otherwise, so no Connection header is
    // sent.
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL makes a send on a closed connection return an error; without it SIGPIPE would
    // end the test program.
    if (!connected_ || ::send(socket_, request.data(), request.size(), MSG_NOSIGNAL) < 0) return {};
    std::string answer;
    char buffer[4096];
    for (;;) {
      const auto head = answer.find("\r\n\r\n");
      if (head != std::string::npos) {
        const auto length = answer.find("Content-Length: ");
        // 4 is the blank line's "\r\n\r\n" and 16 the length of "Content-Length: ". With the head
        // ending at 100 and a length of 20, the answer is complete at 124 bytes.
        if (length != std::string::npos && answer.size() >= head + 4 + std::stoul(answer.substr(length + 16))) {
          return answer;
        }
      }
      const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
      // 0 means closed and a negative result an error or the timeout; a partial answer is dropped,
      // so the caller's ends_with check fails.
      if (got <= 0) return {};
      answer.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  int socket_;
  bool connected_ = false;
};

TEST_F(DevServerTest, OneConnectionServesManyRequestsAsNginxWould) {
  KeptConnection connection(server_.content().Base());
  for (int i = 0; i < 50; ++i) {
    const std::string answer = connection.Get("/and/ab/a.txt?" + std::to_string(i));
    ASSERT_TRUE(answer.ends_with(kText)) << "request " << i << ": " << answer;
    EXPECT_EQ(answer.find("Connection: close"), std::string::npos) << "request " << i;
  }
}

TEST_F(DevServerTest, ManyConnectionsStayOpenAtOnce) {
  // More than a pool sized by the cores would hold.
  std::vector<std::unique_ptr<KeptConnection>> connections(48);
  // All 48 are opened before the first request, so they are open together. The second round shows
  // that the server kept them after answering once.
  for (auto& connection : connections) connection = std::make_unique<KeptConnection>(server_.content().Base());
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < connections.size(); ++i) {
      EXPECT_TRUE(connections[i]->Get("/and/ab/a.txt").ends_with(kText)) << "round " << round << ", connection " << i;
    }
  }
}

}  // namespace
}  // namespace dev_server
