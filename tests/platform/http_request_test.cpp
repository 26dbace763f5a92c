// HttpRequest against the loopback content server of tests/support, with
// its misbehaving answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <optional>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/console_log.h"
#include "platform/game_object.h"
#include "platform/http/http_client.h"
#include "platform/http/http_form.h"
#include "platform/http_request.h"
#include "platform/player.h"
#include "support/content_server.h"
#include "support/temp_folder.h"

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
    using test_support::Answer;
    using test_support::Fault;
    server_.Handle("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello world", "text/plain"); });
    server_.Handle("/port", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    server_.Handle("/form", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    server_.Put("/file", kFile);
    server_.Put("/whole", Answer{.body = kFile, .fault = Fault::IgnoreRange});
    server_.Handle("/gzip", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(Gzip(kFile), "text/plain");
    });
    server_.Handle("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server_.Handle("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server_.Handle("/to-file-url", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    server_.Put("/missing", "no such page", 404);
    server_.Put("/fail", "", 500);
    server_.Put("/short", Answer{.body = kFile.substr(0, 100), .fault = Fault::Short, .declared = 1000});
    server_.Put("/stall", Answer{.body = kFile.substr(0, 10), .fault = Fault::Stall, .declared = 1000});
    server_.Put("/reset", Answer{.body = kFile.substr(0, 5000), .fault = Fault::Reset, .declared = 10000});
  }
  // The client's kept-alive connections would hold the server's stop; the
  // player takes its client with it.
  void TearDown() override { player_.reset(); }

  std::string Url(const std::string& path) const { return server_.Url(path); }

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
  test_support::ContentServer server_;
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
  test_support::TempFolder folder;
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
  test_support::TempFolder folder_;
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
  EXPECT_EQ(request->responseCode(), 200);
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

TEST_F(HttpRequestTest, ConnectionResetMidBodyIsAnError) {
  auto request = Sent(HttpRequest::Get(Url("/reset")));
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
