// HttpRequest against real loopback servers: a cpp-httplib server on an
// ephemeral port of 127.0.0.1, and a raw socket server for a connection reset.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <optional>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/console_log.h"
#include "platform/game_object.h"
#include "platform/http/http_client.h"
#include "platform/http/http_form.h"
#include "platform/http_request.h"
#include "platform/player.h"
#include "platform/temp_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

std::string Pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return out;
}

std::string Gzip(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(compressBound(static_cast<uLong>(text.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const std::string kFile = Pattern(100000);

std::shared_ptr<HttpRequest> Sent(std::shared_ptr<HttpRequest> request) {
  request->Send();
  return request;
}

class HttpRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello world", "text/plain"); });
    server_.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    server_.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    server_.Get("/file", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kFile, "application/octet-stream");
    });
    server_.Get("/whole", [](const httplib::Request&, httplib::Response& res) {
      // Ignores Range: always the whole resource with 200.
      res.set_content_provider(kFile.size(), "application/octet-stream",
                               [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(kFile.data() + offset, std::min<std::size_t>(length, 8192));
                               });
    });
    server_.Get("/gzip", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(Gzip(kFile), "text/plain");
    });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server_.Get("/to-file-url", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server_.Get("/short", [](const httplib::Request&, httplib::Response& res) {
      // Promises 1000 bytes, sends 100 and closes.
      res.set_content_provider(1000, "application/octet-stream",
                               [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset >= 100) return false;
                                 return sink.write(kFile.data(), 100);
                               });
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) return sink.write(kFile.data(), 10);
                                 for (int i = 0; i < 500 && !stopping_; ++i) std::this_thread::sleep_for(10ms);
                                 return false;
                               });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  void TearDown() override {
    // The client's kept-alive connections would hold the server's stop; the
    // player takes its client with it.
    player_.reset();
    stopping_ = true;
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Ticks the player until the request is done, for at most a few seconds of
  // real time; `advance` moves the player's clock each frame.
  bool Finish(const std::shared_ptr<HttpRequest>& request, double advance = 0) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
      clock_.Advance(advance);
      player_->Tick();
      if (auto* client = HttpClient::Current(); client && !request->isDone()) client->WaitForWork(0.02);
    }
    return request->isDone();
  }

  ManualClock clock_;
  std::optional<Player> player_{std::in_place, &clock_};
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
};

TEST_F(HttpRequestTest, GetReturnsBodyTextAndHeaders) {
  auto request = Sent(HttpRequest::Get(Url("/hello")));
  ASSERT_TRUE(Finish(request));
  EXPECT_FALSE(request->error()) << *request->error();
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "hello world");
  EXPECT_EQ(request->downloadedBytes(), 11u);
  EXPECT_EQ(request->GetResponseHeader("content-type"), "text/plain");
  EXPECT_FLOAT_EQ(request->progress(), 1.0f);
}

TEST_F(HttpRequestTest, PostSendsUrlEncodedForm) {
  HttpForm form;
  form.AddField("data", "a%2b+/=");
  form.AddField("name", "\xE4\xB8\xAD x");
  auto request = Sent(HttpRequest::Post(Url("/form"), form));
  ASSERT_TRUE(Finish(request));
  ASSERT_FALSE(request->error());
  EXPECT_EQ(request->text(), "application/x-www-form-urlencoded|data=a%252b%2B%2F%3D&name=%E4%B8%AD%20x");
}

TEST_F(HttpRequestTest, HeadReportsHeadersWithoutBody) {
  auto request = Sent(HttpRequest::Head(Url("/file")));
  ASSERT_TRUE(Finish(request));
  ASSERT_FALSE(request->error());
  EXPECT_EQ(request->GetResponseHeader("Content-Length"), std::to_string(kFile.size()));
  EXPECT_TRUE(request->bytes().empty());
}

TEST_F(HttpRequestTest, FollowsRedirectsWithinTheBound) {
  auto redirected = Sent(HttpRequest::Get(Url("/redirect")));
  auto looping = HttpRequest::Get(Url("/loop"));
  looping->options().maxRedirects = 3;
  looping->Send();
  auto toFile = Sent(HttpRequest::Get(Url("/to-file-url")));
  ASSERT_TRUE(Finish(redirected));
  ASSERT_TRUE(Finish(looping));
  ASSERT_TRUE(Finish(toFile));
  EXPECT_FALSE(redirected->error());
  EXPECT_EQ(redirected->text(), "hello world");
  ASSERT_TRUE(looping->error());
  EXPECT_NE(looping->error()->find("redirect"), std::string::npos) << *looping->error();
  EXPECT_TRUE(toFile->error()) << "a redirect must not reach local files";
}

TEST_F(HttpRequestTest, AcceptsGzipBodies) {
  auto request = Sent(HttpRequest::Get(Url("/gzip")));
  ASSERT_TRUE(Finish(request));
  ASSERT_FALSE(request->error());
  EXPECT_EQ(request->text(), kFile);
}

TEST_F(HttpRequestTest, ReusesTheConnection) {
  auto first = Sent(HttpRequest::Get(Url("/port")));
  ASSERT_TRUE(Finish(first));
  auto second = Sent(HttpRequest::Get(Url("/port")));
  ASSERT_TRUE(Finish(second));
  EXPECT_EQ(first->text(), second->text());
}

struct FailureCase {
  const char* path;
  const char* fragment;  // expected in the error text
};

TEST_F(HttpRequestTest, FailuresReportErrorText) {
  const FailureCase cases[] = {
      {"/missing", "404"},
      {"/fail", "500"},
      {"/short", "partial"},
  };
  for (const auto& c : cases) {
    auto request = Sent(HttpRequest::Get(Url(c.path)));
    ASSERT_TRUE(Finish(request)) << c.path;
    ASSERT_TRUE(request->error()) << c.path;
    EXPECT_NE(request->error()->find(c.fragment), std::string::npos) << c.path << ": " << *request->error();
  }
}

TEST_F(HttpRequestTest, BodyLimitFailsLargeResponses) {
  auto request = HttpRequest::Get(Url("/file"));
  request->options().maxBodyBytes = 1000;
  ASSERT_TRUE(Finish(Sent(request)));
  ASSERT_TRUE(request->error());
  EXPECT_NE(request->error()->find("limit"), std::string::npos) << *request->error();
}

TEST_F(HttpRequestTest, RefusedConnectionFailsAtOnce) {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);  // nothing listens there now
  auto request = Sent(HttpRequest::Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"));
  ASSERT_TRUE(Finish(request));
  ASSERT_TRUE(request->error());
  EXPECT_NE(request->error()->find("connect"), std::string::npos) << *request->error();
}

TEST_F(HttpRequestTest, StalledTransferFailsAfterTheStallTime) {
  auto request = HttpRequest::Get(Url("/stall"));
  request->options().stallTimeout = 5;
  request->Send();
  // One player second per frame: the stall is measured on the player's clock.
  ASSERT_TRUE(Finish(request, 1.0));
  ASSERT_TRUE(request->error());
  EXPECT_NE(request->error()->find("stalled"), std::string::npos) << *request->error();
  EXPECT_EQ(request->downloadedBytes(), 10u);
}

TEST_F(HttpRequestTest, AbortEndsARunningTransfer) {
  auto request = Sent(HttpRequest::Get(Url("/stall")));
  player_->Tick();
  request->Abort();
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->error(), "Request aborted");
  EXPECT_EQ(HttpClient::Current()->runningCount(), 0u);
  // Dropping a running request aborts it as well.
  Sent(HttpRequest::Get(Url("/stall")));
  EXPECT_EQ(HttpClient::Current()->runningCount(), 0u);
}

TEST_F(HttpRequestTest, RoutineWaitsForTheRequest) {
  class Host : public Component {};
  auto* host = GameObject::New("Host")->AddComponent<Host>();
  std::string seen;
  host->StartRoutine([](std::string url, std::string* out) -> Routine {
    auto request = HttpRequest::Get(url);
    co_yield request->Send();
    *out = request->error() ? *request->error() : request->text();
  }(Url("/hello"), &seen));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (seen.empty() && std::chrono::steady_clock::now() < deadline) {
    player_->Tick();
    HttpClient::Current()->WaitForWork(0.02);
  }
  EXPECT_EQ(seen, "hello world");
}

TEST_F(HttpRequestTest, FileUrlsAreRead) {
  TempFolder folder;
  WriteFile(folder.path() + "/local file.txt", "local bytes");
  auto request = Sent(HttpRequest::Get("file://" + folder.path() + "/local file.txt"));
  auto missing = Sent(HttpRequest::Get("file://" + folder.path() + "/none.txt"));
  ASSERT_TRUE(Finish(request));
  ASSERT_TRUE(Finish(missing));
  EXPECT_FALSE(request->error());
  EXPECT_EQ(request->text(), "local bytes");
  EXPECT_TRUE(missing->error());
}

class HttpFileDownloadTest : public HttpRequestTest {
 protected:
  TempFolder folder_;
  std::string path_ = folder_.path() + "/package.apk";
};

TEST_F(HttpFileDownloadTest, RangedDownloadContinuesTheFile) {
  WriteFile(path_, kFile.substr(0, 40000));
  auto request = HttpRequest::GetToFile(Url("/file"), path_);
  request->SetRequestHeader("Range", "bytes=40000-");
  ASSERT_TRUE(Finish(Sent(request)));
  ASSERT_FALSE(request->error()) << *request->error();
  EXPECT_EQ(request->responseCode(), 206);
  EXPECT_EQ(request->downloadedBytes(), 60000u);
  EXPECT_TRUE(request->bytes().empty());
  EXPECT_EQ(ReadFile(path_), kFile);
}

TEST_F(HttpFileDownloadTest, WholeResponseToARangeRewritesTheFile) {
  WriteFile(path_, kFile.substr(0, 40000));
  auto request = HttpRequest::GetToFile(Url("/whole"), path_);
  request->SetRequestHeader("Range", "bytes=40000-");
  ASSERT_TRUE(Finish(Sent(request)));
  ASSERT_FALSE(request->error());
  EXPECT_EQ(ReadFile(path_), kFile);
}

TEST_F(HttpFileDownloadTest, RangeThatDoesNotContinueTheFileFails) {
  WriteFile(path_, kFile.substr(0, 40000));
  auto request = HttpRequest::GetToFile(Url("/file"), path_);
  request->SetRequestHeader("Range", "bytes=100-");
  ASSERT_TRUE(Finish(Sent(request)));
  EXPECT_TRUE(request->error());
  EXPECT_EQ(ReadFile(path_), kFile.substr(0, 40000));
}

TEST_F(HttpFileDownloadTest, FailuresLeaveTheFileAsItWas) {
  // An error page never lands in the file; a short body keeps what arrived.
  const std::pair<const char*, std::string> cases[] = {
      {"/missing", "partial"},
      {"/short", "partial" + kFile.substr(0, 100)},
  };
  for (const auto& [path, expected] : cases) {
    WriteFile(path_, "partial");
    auto request = Sent(HttpRequest::GetToFile(Url(path), path_));
    ASSERT_TRUE(Finish(request)) << path;
    ASSERT_TRUE(request->error()) << path;
    EXPECT_EQ(ReadFile(path_), expected) << path;
  }
}

TEST_F(HttpFileDownloadTest, UnwritableFileFailsBeforeSending) {
  auto request = HttpRequest::GetToFile(Url("/file"), folder_.path() + "/no/such/folder/file");
  EXPECT_TRUE(request->isDone());
  ASSERT_TRUE(request->error());
  request->Send();
  EXPECT_FALSE(HttpClient::Current() && HttpClient::Current()->runningCount() > 0);
}

// A server that sends half a body and then resets the connection (RST).
class ResettingServer {
 public:
  ResettingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      char buffer[4096];
      [[maybe_unused]] auto got = ::recv(connection, buffer, sizeof buffer, 0);
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + kFile.substr(0, 5000);
      [[maybe_unused]] auto sent = ::send(connection, reply.data(), reply.size(), 0);
      std::this_thread::sleep_for(50ms);
      linger hard{1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      ::close(connection);
    });
  }
  ~ResettingServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  int port = 0;

 private:
  int listener_ = -1;
  std::thread thread_;
};

TEST_F(HttpRequestTest, ConnectionResetMidBodyIsAnError) {
  ResettingServer reset;
  auto request = Sent(HttpRequest::Get("http://127.0.0.1:" + std::to_string(reset.port) + "/"));
  ASSERT_TRUE(Finish(request));
  ASSERT_TRUE(request->error());
  EXPECT_LE(request->downloadedBytes(), 5000u);
}

TEST(HttpClientLifetime, PlayerShutdownFailsRunningRequests) {
  std::shared_ptr<HttpRequest> request;
  {
    ManualClock clock;
    Player player(&clock);
    request = Sent(HttpRequest::Get("http://127.0.0.1:9/"));
  }
  EXPECT_TRUE(request->isDone());
  EXPECT_TRUE(request->error());
  auto orphan = Sent(HttpRequest::Get("http://127.0.0.1:9/"));
  EXPECT_TRUE(orphan->isDone());
  EXPECT_TRUE(orphan->error());
}

}  // namespace
}  // namespace platform
