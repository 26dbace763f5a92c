// HttpRequest against the loopback content server of tests/support, with
// its misbehaving answers, and a raw socket server for answers no server
// library sends.
#include "platform/http/http_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/http/http_client.h"
#include "platform/http/http_form.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/content_server.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/raw_http_server.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using test_support::Gzip;
using test_support::ReadFile;
using test_support::WriteFile;

// Steps seven letters per byte and shifts by one more every 251 bytes: bytes 0, 1, 2 are 'a', 'h',
// 'o'. A piece taken from the wrong offset, such as 100 instead of 40000, therefore does not
// compare equal.
std::string Pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return out;
}

// The resource most tests download. The ranged tests cut it at 40000, which leaves 60000 bytes to
// fetch.
const std::string kFile = Pattern(100000);

// Hands the same request back so that creating and sending fit in one expression. The caller must
// keep the pointer, since dropping the last one aborts a running request.
std::shared_ptr<HttpRequest> Sent(std::shared_ptr<HttpRequest> request) {
  request->Send();
  return request;
}

// A player on a hand-driven clock, ticked until a request is done.
class PlayerFixture : public ::testing::Test {
 protected:
  // The client's kept-alive connections would hold a server's stop; the
  // player takes its client with it.
  void TearDown() override { player_.reset(); }

  // Ticks the player until the request is done, for at most a few seconds of
  // real time; `advance` moves the player's clock each frame.
  bool Finish(const std::shared_ptr<HttpRequest>& request, double advance = 0) {
    // Two clocks are at work: this deadline is real time and guards against a hang, while the
    // request's own time limits follow clock_, which moves only by `advance`.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
      clock_.Advance(advance);
      player_->Tick();
      // The wait is skipped once the Tick has finished the request, and when there is no current
      // client.
      if (auto* client = HttpClient::Current(); client && !request->isDone()) client->WaitForWork(0.02);
    }
    return request->isDone();
  }

  // The player keeps this clock's address, so the clock is declared first and outlives it.
  ManualClock clock_;
  // An optional so that TearDown can end the player early. Members of a derived fixture, such as
  // its server, are destroyed before the members here, so without that reset the client would
  // still be alive while the server stops.
  std::optional<Player> player_{std::in_place, &clock_};
};

class HttpRequestTest : public PlayerFixture {
 protected:
  // Each route stands for one kind of answer, and the tests choose a behaviour by its path. The
  // faulty ones declare more bytes than they deliver, so the client can notice the difference.
  void SetUp() override {
    using test_support::Answer;
    using test_support::Fault;
    server_.Handle("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello world", "text/plain");
    });
    server_.Handle("/port", [](const httplib::Request& req, httplib::Response& res) {
      // The remote port is the client's end of the connection, so two requests get the same text
      // when they travel over the same connection.
      res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    server_.Handle("/form", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    server_.Put("/file", kFile);
    // Answers with the complete file even when the request carries a Range header.
    server_.Put("/whole", Answer{.body = kFile, .fault = Fault::IgnoreRange});
    server_.Handle("/gzip", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(Gzip(kFile), "text/plain");
    });
    server_.Handle("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server_.Handle("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server_.Handle("/to-file-url",
                   [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    server_.Put("/missing", "no such page", 404);
    server_.Put("/fail", "", 500);
    server_.Put("/short", Answer{.body = kFile.substr(0, 100), .fault = Fault::Short, .declared = 1000});
    // Ten of the 1000 declared bytes arrive, then the server stays silent with the connection
    // open. A request to this path ends by a timeout or an abort.
    server_.Put("/stall", Answer{.body = kFile.substr(0, 10), .fault = Fault::Stall, .declared = 1000});
    server_.Put("/reset", Answer{.body = kFile.substr(0, 5000), .fault = Fault::Reset, .declared = 10000});
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }

  test_support::ContentServer server_;
};

TEST_F(HttpRequestTest, GetReturnsBodyTextAndHeaders) {
  auto request = Sent(HttpRequest::Get(Url("/hello")));
  ASSERT_TRUE(Finish(request));
  EXPECT_FALSE(request->error()) << *request->error();
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "hello world");
  EXPECT_EQ(request->downloadedBytes(), 11u);
  // The name is given in lower case on purpose: header names are matched without regard to case.
  EXPECT_EQ(request->GetResponseHeader("content-type"), "text/plain");
  EXPECT_FLOAT_EQ(request->progress(), 1.0f);
}

TEST_F(HttpRequestTest, PostSendsUrlEncodedForm) {
  HttpForm form;
  // The value already looks escaped. Its percent sign has to be escaped again, so "%2b" travels as
  // "%252b" and the receiver gets back the text as typed, not a plus sign.
  form.AddField("data", "a%2b+/=");
  // The first three bytes are one UTF-8 character and are escaped byte by byte. The space becomes
  // %20 here, not a plus.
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
  // The header names the full 100000 bytes although a HEAD answer carries no body, so the length
  // must not be taken for missing data.
  EXPECT_EQ(request->GetResponseHeader("Content-Length"), std::to_string(kFile.size()));
  EXPECT_TRUE(request->bytes().empty());
}

TEST_F(HttpRequestTest, FollowsRedirectsWithinTheBound) {
  auto redirected = Sent(HttpRequest::Get(Url("/redirect")));
  auto looping = HttpRequest::Get(Url("/loop"));
  looping->options().maxRedirects = 3;
  looping->Send();
  auto toFile = Sent(HttpRequest::Get(Url("/to-file-url")));
  // The three requests run side by side, because each Tick drives the one client they share. The
  // later calls may find their request already done.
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
  // The text is the decompressed file, not the bytes that came over the wire.
  EXPECT_EQ(request->text(), kFile);
}

TEST_F(HttpRequestTest, ReusesTheConnection) {
  auto first = Sent(HttpRequest::Get(Url("/port")));
  ASSERT_TRUE(Finish(first));
  // Sent only after the first has finished, when its connection is free again. Two overlapping
  // requests could not show reuse this way.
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
  // Two of these are complete answers with an error status and the third is a body that ends
  // early, 100 bytes of 1000. The caller sees the same for each: an error text and no bytes.
  for (const auto& c : cases) {
    auto request = Sent(HttpRequest::Get(Url(c.path)));
    ASSERT_TRUE(Finish(request)) << c.path;
    ASSERT_TRUE(request->error()) << c.path;
    EXPECT_NE(request->error()->find(c.fragment), std::string::npos) << c.path << ": " << *request->error();
    EXPECT_TRUE(request->bytes().empty()) << c.path << ": a failed request keeps no body";
  }
}

TEST_F(HttpRequestTest, BodyLimitFailsLargeResponses) {
  auto request = HttpRequest::Get(Url("/file"));
  // The file is 100000 bytes, a hundred times the limit, and the error text has to name the limit
  // as the cause.
  request->options().maxBodyBytes = 1000;
  ASSERT_TRUE(Finish(Sent(request)));
  ASSERT_TRUE(request->error());
  EXPECT_NE(request->error()->find("limit"), std::string::npos) << *request->error();

  // A HEAD announces the resource's length; no body of that size arrives.
  auto head = HttpRequest::Head(Url("/file"));
  head->options().maxBodyBytes = 1000;
  ASSERT_TRUE(Finish(Sent(head)));
  EXPECT_FALSE(head->error()) << *head->error();
  EXPECT_EQ(head->GetResponseHeader("Content-Length"), std::to_string(kFile.size()));
}

TEST_F(HttpRequestTest, RefusedConnectionFailsAtOnce) {
  // Finds a port without a listener: binding with port 0 makes the system choose a free one,
  // getsockname reads which, and closing the socket gives it up.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);  // nothing listens there now
  // The port is stored in network byte order, so ntohs has to turn it round before it goes into
  // the URL.
  auto request = Sent(HttpRequest::Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"));
  ASSERT_TRUE(Finish(request));
  ASSERT_TRUE(request->error());
  EXPECT_NE(request->error()->find("connect"), std::string::npos) << *request->error();
}

TEST_F(HttpRequestTest, StalledTransferFailsAfterTheStallTime) {
  auto request = HttpRequest::Get(Url("/stall"));
  request->options().stallTimeout = 5;
  request->Send();
  // The clock stands until the body's bytes are in, so the stall counts from
  // the server's silence, not from a start a busy machine made slow.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Finish does not fit here because it waits for the end of the request, and this loop stops as
  // soon as the ten bytes are in.
  while (request->downloadedBytes() < 10 && !request->isDone() && std::chrono::steady_clock::now() < deadline) {
    player_->Tick();
    if (auto* client = HttpClient::Current()) client->WaitForWork(0.02);
  }
  // Tells the bytes' arrival from the other two ways out of the loop, an early end or the
  // deadline.
  ASSERT_EQ(request->downloadedBytes(), 10u);
  // Then one player second per frame: the stall is measured on the player's clock.
  ASSERT_TRUE(Finish(request, 1.0));
  ASSERT_TRUE(request->error());
  EXPECT_NE(request->error()->find("stalled"), std::string::npos) << *request->error();
  // No byte came after the first ten, and the failure leaves the count as it was.
  EXPECT_EQ(request->downloadedBytes(), 10u);
}

TEST_F(HttpRequestTest, AbortEndsARunningTransfer) {
  auto request = Sent(HttpRequest::Get(Url("/stall")));
  // One frame with the transfer under way. The route never completes its body, so the request
  // cannot have succeeded before the Abort.
  player_->Tick();
  request->Abort();
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->error(), "Request aborted");
  // Checked without another Tick: Abort takes the transfer out of the client at once, not in the
  // next frame.
  EXPECT_EQ(HttpClient::Current()->runningCount(), 0u);
  // Dropping a running request aborts it as well.
  Sent(HttpRequest::Get(Url("/stall")));
  // The temporary pointer was the last owner and died at the end of the statement above. The count
  // of 0 shows that the client does not keep a request alive by itself.
  EXPECT_EQ(HttpClient::Current()->runningCount(), 0u);
}

TEST_F(HttpRequestTest, RoutineWaitsForTheRequest) {
  class Host : public Component {};
  auto* host = GameObject::New("Host")->AddComponent<Host>();
  std::string seen;
  // The coroutine takes its inputs as parameters, not captures. Parameters are copied into its
  // frame, while the lambda object is gone at the end of this statement and captures would go with
  // it.
  host->StartRoutine([](std::string url, std::string* out) -> Routine {
    auto request = HttpRequest::Get(url);
    // Yielding what Send returns suspends the routine until the request is done, so the next line
    // can read its result.
    co_yield request->Send();
    *out = request->error() ? *request->error() : request->text();
  }(Url("/hello"), &seen));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // A failure also ends this loop, since the routine then stores the error text in seen, and the
  // comparison below shows it.
  while (seen.empty() && std::chrono::steady_clock::now() < deadline) {
    player_->Tick();
    HttpClient::Current()->WaitForWork(0.02);
  }
  EXPECT_EQ(seen, "hello world");
}

TEST_F(HttpRequestTest, FileUrlsAreRead) {
  test_support::TempFolder folder;
  WriteFile(folder.path() + "/local file.txt", "local bytes");
  // The space stands in the URL as it is, without percent escaping, and the file must still be
  // found.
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
  // Built from folder_, which therefore has to be declared before it.
  std::string path_ = folder_.path() + "/package.apk";
};

TEST_F(HttpFileDownloadTest, RangedDownloadContinuesTheFile) {
  // The disk already holds bytes 0 to 39999, and the Range header asks for byte 40000 onward, so
  // the answer fits on without a gap or an overlap.
  WriteFile(path_, kFile.substr(0, 40000));
  auto request = HttpRequest::GetToFile(Url("/file"), path_);
  request->SetRequestHeader("Range", "bytes=40000-");
  ASSERT_TRUE(Finish(Sent(request)));
  ASSERT_FALSE(request->error()) << *request->error();
  EXPECT_EQ(request->responseCode(), 206);
  // Counts this answer alone: 100000 - 40000 = 60000, without the part that was there before.
  EXPECT_EQ(request->downloadedBytes(), 60000u);
  EXPECT_TRUE(request->bytes().empty());
  EXPECT_EQ(ReadFile(path_), kFile);
}

TEST_F(HttpFileDownloadTest, WholeResponseToARangeRewritesTheFile) {
  WriteFile(path_, kFile.substr(0, 40000));
  auto request = HttpRequest::GetToFile(Url("/whole"), path_);
  // The server ignores this header and answers 200 with the file from byte 0. Appending that would
  // give 140000 bytes, so the old 40000 have to be dropped first.
  request->SetRequestHeader("Range", "bytes=40000-");
  ASSERT_TRUE(Finish(Sent(request)));
  ASSERT_FALSE(request->error());
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(ReadFile(path_), kFile);
}

// What the observer sees is what the request kept: decoded bytes in memory,
// the appended part of a file.
TEST_F(HttpFileDownloadTest, TheBodyObserverSeesEveryKeptByteInOrder) {
  WriteFile(path_, kFile.substr(0, 40000));
  auto ranged = HttpRequest::GetToFile(Url("/file"), path_);
  ranged->SetRequestHeader("Range", "bytes=40000-");
  // One request per way of storing a body: decoded in memory, a new file, and a file that is
  // continued. The last observer must see just the 60000 new bytes, not those already on disk.
  struct Case {
    std::shared_ptr<HttpRequest> request;
    std::string expected;
  } cases[] = {
      {HttpRequest::Get(Url("/gzip")), kFile},
      {HttpRequest::GetToFile(Url("/file"), folder_.path() + "/whole"), kFile},
      {ranged, kFile.substr(40000)},
  };
  for (Case& c : cases) {
    std::string seen;
    // The observer writes to a string local to this round, so the request has to finish before the
    // round ends.
    c.request->SetBodyObserver([&seen](const std::uint8_t* data, std::size_t size) {
      seen.append(reinterpret_cast<const char*>(data), size);
    });
    ASSERT_TRUE(Finish(Sent(c.request)));
    ASSERT_FALSE(c.request->error()) << *c.request->error();
    EXPECT_EQ(seen, c.expected) << c.request->url();
  }
}

TEST_F(HttpFileDownloadTest, RangeThatDoesNotContinueTheFileFails) {
  WriteFile(path_, kFile.substr(0, 40000));
  auto request = HttpRequest::GetToFile(Url("/file"), path_);
  // The server can serve this range, and would answer with bytes 100 onward. The file ends at
  // 40000, so appending them would damage it, and the answer must be refused instead.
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
    // Written anew for each case. These requests carry no Range header, and the 100 bytes of the
    // short answer are expected behind the seven already in the file.
    WriteFile(path_, "partial");
    auto request = Sent(HttpRequest::GetToFile(Url(path), path_));
    ASSERT_TRUE(Finish(request)) << path;
    ASSERT_TRUE(request->error()) << path;
    EXPECT_EQ(ReadFile(path_), expected) << path;
  }
}

// A package file that another app replaced by a link, a FIFO or a folder:
// the download, ranged or whole, goes to a real file of ours and the file
// the link names keeps its bytes.
TEST_F(HttpFileDownloadTest, AStrangerWhereThePackageBelongsIsReplacedNotWrittenThrough) {
  // The configuration is shared by the whole process, so the old one is kept and put back at the
  // end. For this test the data path is the folder that path_ lies in.
  const ApplicationConfig saved = Application::config();
  ApplicationConfig config = saved;
  config.persistentDataPath = folder_.path();
  Application::Configure(config);
  test_support::TempFolder outside("outside");
  const std::string secret = outside.path() + "/secret";
  // Each function plants its obstacle at path_ when called, not when the table is built, so the
  // place can be cleared before every round.
  const std::pair<const char*, std::function<void()>> strangers[] = {
      {"a link to an outside file", [&] { std::filesystem::create_symlink(secret, path_); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0644), 0); }},
      {"a folder", [&] { std::filesystem::create_directories(path_ + "/inside"); }},
  };
  for (const char* path : {"/file", "/whole"}) {
    for (const auto& [name, plant] : strangers) {
      SCOPED_TRACE(std::string(name) + ", " + path);
      // The outside file is exactly as long as the range expects. A download written through the
      // link would therefore fit on and lengthen it, which the comparison with 40000 bytes would
      // show.
      WriteFile(secret, kFile.substr(0, 40000));
      // Removes a link itself, not the file it names, so the outside file stays for the check
      // below.
      std::filesystem::remove_all(path_);
      plant();
      auto request = HttpRequest::GetToFile(Url(path), path_);
      request->SetRequestHeader("Range", "bytes=40000-");
      ASSERT_TRUE(Finish(Sent(request)));
      EXPECT_EQ(ReadFile(secret), kFile.substr(0, 40000));
      // The ranged answer does not continue an empty file: it fails and
      // leaves nothing; the whole one is the whole file.
      const auto left = std::filesystem::symlink_status(path_);
      // The status was taken without following links, so a link left in place would not pass as a
      // regular file here.
      if (std::string(path) == "/whole") {
        ASSERT_TRUE(std::filesystem::is_regular_file(left));
        EXPECT_EQ(ReadFile(path_), kFile);
      } else {
        EXPECT_TRUE(request->error());
        EXPECT_FALSE(std::filesystem::exists(left));
      }
    }
  }
  Application::Configure(saved);
}

TEST_F(HttpFileDownloadTest, UnwritableFileFailsBeforeSending) {
  auto request = HttpRequest::GetToFile(Url("/file"), folder_.path() + "/no/such/folder/file");
  // Done before Send is called: the target's folder does not exist, and the request fails when it
  // is created.
  EXPECT_TRUE(request->isDone());
  ASSERT_TRUE(request->error());
  // Sending a request that has already failed must not start a transfer.
  request->Send();
  // There may be no current client at all, which also counts as nothing running.
  EXPECT_FALSE(HttpClient::Current() && HttpClient::Current()->runningCount() > 0);
}

TEST_F(HttpRequestTest, ConnectionResetMidBodyIsAnError) {
  auto request = Sent(HttpRequest::Get(Url("/reset")));
  ASSERT_TRUE(Finish(request));
  ASSERT_TRUE(request->error());
  // An upper bound, not an exact count: a reset can discard bytes that were sent but not yet read
  // by the client.
  EXPECT_LE(request->downloadedBytes(), 5000u);
}

TEST(HttpClientLifetime, PlayerShutdownFailsRunningRequests) {
  std::shared_ptr<HttpRequest> request;
  {
    // The inner scope ends the player with the request sent and no frame ever run. The pointer
    // outside keeps the request, so its final state can be read afterwards.
    ManualClock clock;
    Player player(&clock);
    request = Sent(HttpRequest::Get("http://127.0.0.1:9/"));
  }
  EXPECT_TRUE(request->isDone());
  EXPECT_TRUE(request->error());
  // With no player left there is nothing to drive a transfer, so Send has to end the request at
  // once instead of leaving it waiting for good.
  auto orphan = Sent(HttpRequest::Get("http://127.0.0.1:9/"));
  EXPECT_TRUE(orphan->isDone());
  EXPECT_TRUE(orphan->error());
}

// Answers from a raw socket: each case's bytes are sent as they stand, then
// the connection closes.
class RawAnswerTest : public PlayerFixture {
 protected:
  static test_support::RawHttpServer Answering(std::string reply) {
    // The handler holds its own copy of the reply, because it runs after this function has
    // returned.
    return test_support::RawHttpServer([reply](test_support::RawConnection& c) { c.Send(reply); });
  }

  test_support::TempFolder folder_;
  std::string path_ = folder_.path() + "/download.bin";
};

// Answers that are failures however they look: to memory and to a file, each
// fails, keeps no body and leaves no file behind.
TEST_F(RawAnswerTest, MalformedAndUnfollowedAnswersFail) {
  // The fragment ties each failure to its cause. For a bad length the text has to name the header,
  // and for the rest the status, so a failure for some other reason does not pass.
  const struct {
    const char* name;
    std::string reply;
    const char* fragment;
  } cases[] = {
      {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\nshort", "Content-Length"},
      {"length overflows", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nshort", "Content-Length"},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nshort", "Content-Length"},
      {"302 without Location", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", "302"},
      {"301 without Location, with a body", "HTTP/1.1 301 Moved\r\nContent-Length: 4\r\n\r\nmove", "301"},
      {"500 with a body", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\nerror", "500"},
      {"500 without a body", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", "500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = Answering(c.reply);
    auto inMemory = Sent(HttpRequest::Get(server.Url("/x")));
    ASSERT_TRUE(Finish(inMemory));
    ASSERT_TRUE(inMemory->error());
    EXPECT_NE(inMemory->error()->find(c.fragment), std::string::npos) << *inMemory->error();
    EXPECT_TRUE(inMemory->bytes().empty());

    // The same server answers a second time. The file does not exist before this request, so the
    // check at the end of the round really tells whether the download left one.
    auto toFile = Sent(HttpRequest::GetToFile(server.Url("/x"), path_));
    ASSERT_TRUE(Finish(toFile));
    ASSERT_TRUE(toFile->error());
    EXPECT_NE(toFile->error()->find(c.fragment), std::string::npos) << *toFile->error();
    EXPECT_FALSE(std::filesystem::exists(path_)) << "a failed download left a file that was not there";
  }
}

// A length beyond any memory, under a cap that lets it through: the
// request reserves only its share and fails as a short body, not as an
// allocation that cannot be had.
TEST_F(RawAnswerTest, AHugeDeclaredLengthIsNotReserved) {
  // The declared length is 2 to the power of 62, a valid 64-bit number, so it passes as a length.
  // Five bytes follow before the connection closes.
  auto server = Answering("HTTP/1.1 200 OK\r\nContent-Length: 4611686018427387904\r\nConnection: close\r\n\r\nshort");
  auto request = HttpRequest::Get(server.Url("/x"));
  // The largest possible cap, so the body limit cannot be what stops this request.
  request->options().maxBodyBytes = std::numeric_limits<std::size_t>::max();
  ASSERT_TRUE(Finish(Sent(request)));
  EXPECT_TRUE(request->error());
  EXPECT_TRUE(request->bytes().empty());
}

// An exception from the caller's code inside a transfer callback ends that
// transfer with its text as the error, instead of unwinding through libcurl.
TEST_F(RawAnswerTest, AnExceptionInsideATransferBecomesItsError) {
  auto server = Answering("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nshort");
  // Both ways of storing a body are tried, since the observer is called for each.
  for (const bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "to a file" : "to memory");
    auto request = toFile ? HttpRequest::GetToFile(server.Url("/x"), path_) : HttpRequest::Get(server.Url("/x"));
    request->SetBodyObserver([](const std::uint8_t*, std::size_t) { throw std::runtime_error("the observer broke"); });
    ASSERT_TRUE(Finish(Sent(request)));
    ASSERT_TRUE(request->error());
    EXPECT_NE(request->error()->find("the observer broke"), std::string::npos) << *request->error();
    EXPECT_TRUE(request->bytes().empty());
  }
}

// A ranged request on a file of 40000 bytes: only an answer that continues
// it exactly is taken; any other fails and the file keeps its 40000 bytes.
TEST_F(RawAnswerTest, PartialAnswersMustContinueTheFileExactly) {
  // Content-Range counts both ends, so these 100 bytes are 40000 to 40099.
  const std::string body100 = kFile.substr(40000, 100);
  const auto partial = [](const std::string& range, const std::string& length, const std::string& body) {
    std::string reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: " + range + "\r\n";
    // An empty length leaves the header out. The body then ends where the connection closes, and
    // Content-Range alone says how long it should be.
    if (!length.empty()) reply += "Content-Length: " + length + "\r\n";
    return reply + "Connection: close\r\n\r\n" + body;
  };
  // Each refused case breaks one relation between range, total, length and body. For example,
  // 40000-40049 promises 50 bytes while 100 arrive, and 40000-40199 promises 200 while 100 arrive.
  const struct {
    const char* name;
    std::string reply;
    bool ok;
  } cases[] = {
      {"exact", partial("bytes 40000-40099/100000", "100", body100), true},
      {"exact, total unknown", partial("bytes 40000-40099/*", "100", body100), true},
      {"exact, no length", partial("bytes 40000-40099/100000", "", body100), true},
      {"starts elsewhere", partial("bytes 100-199/100000", "100", body100), false},
      {"end past the total", partial("bytes 40000-40099/40050", "100", body100), false},
      {"end before the start", partial("bytes 40000-39999/100000", "0", ""), false},
      {"length is not the range", partial("bytes 40000-40199/100000", "100", body100), false},
      {"body longer than the range", partial("bytes 40000-40049/100000", "", body100), false},
      {"body shorter than the range", partial("bytes 40000-40199/100000", "", body100), false},
      {"no range", partial("", "100", body100), false},
      {"not a range", partial("bytes x-y/z", "100", body100), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, kFile.substr(0, 40000));
    auto server = Answering(c.reply);
    auto request = HttpRequest::GetToFile(server.Url("/x"), path_);
    request->SetRequestHeader("Range", "bytes=40000-");
    ASSERT_TRUE(Finish(Sent(request)));
    EXPECT_EQ(!request->error(), c.ok) << request->error().value_or("");
    // Success adds exactly 100 bytes. In the refused cases even bytes that had already arrived
    // must not remain, so the file can be continued again from 40000.
    EXPECT_EQ(ReadFile(path_), c.ok ? kFile.substr(0, 40100) : kFile.substr(0, 40000));
  }
}

// A body that never ends (no length, sent as fast as the client reads).
test_support::RawHttpServer EndlessServer(std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") {
  return test_support::RawHttpServer([head](test_support::RawConnection& c) {
    // Send reports false once the connection no longer takes data, which is how both this check
    // and the loop below end.
    if (!c.Send(head)) return;
    const std::string chunk(64 * 1024, 'e');
    // Nothing here counts bytes: the loop runs until the client closes the connection at one of
    // its bounds.
    while (c.Send(chunk)) {
    }
  });
}

// Where a file download stops: at the declared length, at the size the
// caller expects and at the maximum. A bound that is passed fails.
TEST_F(RawAnswerTest, FileDownloadsStopAtTheirBounds) {
  const std::string endless = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  // The server keeps sending in every case, so the client has to stop by itself. A declared length
  // is a regular end: 3000 bytes are kept and the rest is ignored. Passing the expected size or
  // the maximum is an error and leaves no file.
  const struct {
    const char* name;
    std::string head;
    std::uint64_t expected;  // 0: not given
    std::uint64_t maximum;
    const char* fragment;    // null: success
    std::uint64_t fileSize;  // afterwards; 0: no file
  } cases[] = {
      {"declared length", "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n", 0, 1 << 20, nullptr, 3000},
      {"maximum", endless, 0, 1 << 20, "the maximum of 1048576 bytes", 0},
      {"expected size", endless, 5000, 1 << 20, "the expected 5000 bytes", 0},
      {"declared past the expected", "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n", 5000, 1 << 20,
       "the expected 5000 bytes", 0},
      {"declared past the maximum", "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n", 0, 4096,
       "the maximum of 4096 bytes", 0},
      {"expected and declared agree", "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n", 3000, 1 << 20, nullptr, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = EndlessServer(c.head);
    auto request = HttpRequest::GetToFile(server.Url("/x"), path_);
    // A zero in the table means that no size is announced, so the call is left out and not made
    // with 0.
    if (c.expected) request->ExpectFileSize(c.expected);
    request->options().maxFileBytes = c.maximum;
    ASSERT_TRUE(Finish(Sent(request)));
    if (c.fragment) {
      ASSERT_TRUE(request->error());
      EXPECT_NE(request->error()->find(c.fragment), std::string::npos) << *request->error();
    } else {
      EXPECT_FALSE(request->error()) << *request->error();
    }
    std::error_code ec;
    // A missing file counts as size 0, which lets one comparison cover both outcomes.
    EXPECT_EQ(std::filesystem::exists(path_) ? std::filesystem::file_size(path_, ec) : 0, c.fileSize);
    // Clears the file so that the next case does not start on top of this one's bytes.
    std::filesystem::remove(path_, ec);
  }
}

TEST_F(RawAnswerTest, ADownloadEndingShortOfTheExpectedSizeFailsAndKeepsWhatArrived) {
  // Without a length the close looks like a normal end of the body. Only the size given to
  // ExpectFileSize shows that 2000 bytes are missing.
  auto server = Answering("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kFile.substr(0, 3000));
  auto request = HttpRequest::GetToFile(server.Url("/x"), path_);
  request->ExpectFileSize(5000);
  ASSERT_TRUE(Finish(Sent(request)));
  ASSERT_TRUE(request->error());
  EXPECT_NE(request->error()->find("3000 of the expected 5000"), std::string::npos) << *request->error();
  // Too few bytes are kept while too many are removed, as the bounds test above shows: what
  // arrived here is still a correct beginning of the file.
  EXPECT_EQ(ReadFile(path_), kFile.substr(0, 3000));
}

TEST_F(RawAnswerTest, AnEndlessBodyInMemoryFailsAtItsCapAndIsReleased) {
  auto server = EndlessServer();
  auto request = HttpRequest::Get(server.Url("/x"));
  // 1 << 20 is the 1048576 that the error text has to name.
  request->options().maxBodyBytes = 1 << 20;
  ASSERT_TRUE(Finish(Sent(request)));
  ASSERT_TRUE(request->error());
  EXPECT_NE(request->error()->find("limit of 1048576"), std::string::npos) << *request->error();
  EXPECT_TRUE(request->bytes().empty());
  // The count may not pass the cap either, although the server has sent more by then.
  EXPECT_LE(request->downloadedBytes(), 1u << 20);
}

TEST_F(RawAnswerTest, ABodyOfUnknownLengthArrivesWhole) {
  // Past the buffer's first vector and across several blocks.
  const std::string big = Pattern((3 << 20) + 17);
  // The body is 3 * 1048576 + 17 = 3145745 bytes, an uneven size whose last block is only partly
  // filled. No length is sent, so the client cannot reserve the space beforehand.
  auto server = Answering("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big);
  auto request = Sent(HttpRequest::Get(server.Url("/x")));
  ASSERT_TRUE(Finish(request));
  ASSERT_FALSE(request->error()) << *request->error();
  EXPECT_EQ(request->text(), big);
}

// The server sends what the test allows; the test moves the player's clock
// one second each time the client has received that second's bytes.
TEST_F(RawAnswerTest, ATransferUnderTheLowSpeedLimitFails) {
  // The two rates lie on either side of the 1 KB per second limit, 100 below it and 4000 above.
  const struct {
    const char* name;
    int bytesPerSecond;
    bool fails;
  } cases[] = {{"trickle", 100, true}, {"above the limit", 4000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shared between the test, which raises it, and the server's handler, which reads it, hence
    // atomic. It is declared before the server so that it outlives the handler's use of it.
    std::atomic<std::size_t> allowed{0};
    test_support::RawHttpServer server([&allowed](test_support::RawConnection& conn) {
      if (!conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n")) return;
      std::size_t sent = 0;
      while (sent < 1000000) {
        // Sends just the difference to what has gone out: with 100 sent and 200 allowed, another
        // 100 bytes follow.
        if (const std::size_t may = allowed.load(); may > sent) {
          if (!conn.Send(std::string(may - sent, 't'))) return;
          sent = may;
        } else if (!conn.Pause(1ms)) {
          return;
        }
      }
    });
    auto request = Sent(HttpRequest::Get(server.Url("/x")));
    // The default rule: under 1 KB/s for 30 s.
    for (int second = 0; second < 45 && !request->isDone(); ++second) {
      // After 45 rounds the fast case has been allowed 45 * 4000 = 180000 of the 1000000 bytes. It
      // cannot complete within the loop, so it has to be found still running.
      allowed += static_cast<std::size_t>(c.bytesPerSecond);
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      // The player's clock stands still during this wait, so a slow machine does not lower the
      // measured speed. The real deadline keeps a lost transfer from hanging the test.
      while (request->downloadedBytes() < allowed && !request->isDone() &&
             std::chrono::steady_clock::now() < deadline) {
        player_->Tick();
        HttpClient::Current()->WaitForWork(0.01);
      }
      clock_.Advance(1);
      // One more frame after the clock has moved, so that the speed is judged with this second
      // included.
      player_->Tick();
    }
    if (c.fails) {
      ASSERT_TRUE(request->isDone());
      ASSERT_TRUE(request->error());
      EXPECT_NE(request->error()->find("too slow"), std::string::npos) << *request->error();
      // Failed after 30 s of trickle, not at the first slow second.
      EXPECT_GE(request->downloadedBytes(), 29u * 100);
      // At 100 bytes per second the 30 seconds come to about 3000 bytes. The bounds of 2900 and
      // 3200 leave room for the frame in which the limit is noticed.
      EXPECT_LE(request->downloadedBytes(), 32u * 100);
    } else {
      EXPECT_FALSE(request->isDone()) << request->error().value_or("");
    }
    // Ends the transfer that is still running in the fast case before the next objects go out of
    // scope.
    request->Abort();
  }
}

TEST_F(RawAnswerTest, StateChangesAreLoggedWhenAsked) {
  auto server = Answering("HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n");
  test_support::ScopedLogCapture capture;
  auto request = HttpRequest::Get(server.Url("/x"));
  request->options().debugLog = true;
  ASSERT_TRUE(Finish(Sent(request)));
  EXPECT_TRUE(capture.Contains("HTTP GET " + server.Url("/x") + ": running"));
  // The failure line carries the answer's status line, so the log alone tells why the request
  // ended.
  EXPECT_TRUE(capture.Contains("HTTP GET " + server.Url("/x") + ": failed: HTTP/1.1 503 Busy"));
  // This request gets the same 503 but leaves debugLog at its default, so its address must not
  // appear in the captured log.
  auto quiet = Sent(HttpRequest::Get(server.Url("/y")));
  ASSERT_TRUE(Finish(quiet));
  EXPECT_FALSE(capture.Contains("/y"));
}

}  // namespace
}  // namespace platform
