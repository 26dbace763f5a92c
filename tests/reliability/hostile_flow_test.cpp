// Servers and networks that misbehave, met by the whole update flow: the
// init query, the update list or a content file is answered badly while
// everything else is answered well. Each bad request fails within the limit
// of the rule that catches it + 5 s on the player's clock, the flow reaches
// its retry dialog (a content file after its automatic retries), nothing
// beyond a declared length and no file that is not the server's whole file
// reaches the data folder, and once the server behaves the dialog's button
// finishes the update.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channel_agent.h"
#include "content_pipeline/content_pipeline.h"
#include "platform/http/http_client.h"
#include "platform/system/console_log.h"
#include "reliability/support/flow_session.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/raw_http_server.h"
#include "support/saved_settings.h"
#include "support/temp_folder.h"
#include "ui/main_comm_tip_data.h"
#include "update/game_http_manager.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::RawConnection;

constexpr std::size_t kMemoryCap = 1 << 20;
constexpr const char* kVersion = "1.0.0.2026122402";

enum class Target { Init, List, File };

const char* TargetName(Target target) {
  switch (target) {
    case Target::Init:
      return "init query";
    case Target::List:
      return "update list";
    case Target::File:
      return "content file";
  }
  return "?";
}

// The path of a request head, without its query.
std::string RequestPath(const std::string& head) {
  const std::size_t start = head.find(' ') + 1;
  const std::size_t end = head.find_first_of(" ?", start);
  return head.substr(start, end - start);
}

bool SendWhole(RawConnection& c, const std::string& body) {
  return c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                body);
}

// How a bad answer misbehaves; `on` turns false when the test wants the
// server to behave again, so an answer that holds its connection lets go.
using BadAnswer = std::function<void(RawConnection&, const std::string& body, const std::atomic<bool>& on)>;

// One server for everything the flow asks: the init reply, the update list
// and the content files of the pipeline's server tree; requests of one path
// get the bad answer while it is on.
class FlowServer {
 public:
  FlowServer(std::string tree, std::string badPath, BadAnswer bad)
      : tree_(std::move(tree)),
        badPath_(std::move(badPath)),
        bad_(std::move(bad)),
        raw_([this](RawConnection& c) { Answer(c); }) {}

  std::string Base() const { return raw_.Url("/"); }
  void Behave() { on_ = false; }
  // A bad answer is holding its connection silent on purpose.
  bool Holding() const { return raw_.holding(); }

 private:
  void Answer(RawConnection& c) {
    const std::string path = RequestPath(c.head());
    std::string body;
    if (path == "/query.php") {
      body = R"({"param_list":{"update_url":")" + Base() + R"(","update_url2":")" + Base() +
             R"(","switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":")" + kVersion +
             R"("}}})";
    } else if (fs::is_regular_file(tree_ + path)) {
      body = test_support::ReadFile(tree_ + path);
    } else {
      c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    if (on_ && path == badPath_) {
      bad_(c, body, on_);
      return;
    }
    SendWhole(c, body);
  }

  std::string tree_;
  std::string badPath_;
  BadAnswer bad_;
  std::atomic<bool> on_{true};
  test_support::RawHttpServer raw_;
};

// Player-clock times of the lines that start and fail requests of a target.
class RequestTimes {
 public:
  RequestTimes(Target target, const platform::ManualClock& clock) : clock_(clock) {
    switch (target) {
      case Target::Init:
        start_ = "Get_Http_InitInfo 发送PHP初始化消息！";
        fail_ = "Http_InitInfo_Callback retValue";
        break;
      case Target::List:
        start_ = "去服务器获取最新的资源更新列表!";
        fail_ = "Http_AssetsUpdateFile_Callback retValue is null!";
        break;
      case Target::File:
        start_ = "---------->>";
        fail_ = "failed to download";
        break;
    }
    token_ =
        platform::Debug::logMessageReceived.Add([this](const std::string& line, const std::string&, platform::LogType) {
          std::lock_guard lock(mutex_);
          if (line.find(start_) != std::string::npos) startedAt_ = clock_.Now();
          if (line.find(fail_) != std::string::npos && startedAt_ >= 0) {
            durations_.push_back(clock_.Now() - startedAt_);
            startedAt_ = -1;
          }
        });
  }
  ~RequestTimes() { platform::Debug::logMessageReceived.Remove(token_); }

  // How long each failed request took, in order.
  std::vector<double> durations() const {
    std::lock_guard lock(mutex_);
    return durations_;
  }

 private:
  const platform::ManualClock& clock_;
  std::string start_;
  std::string fail_;
  mutable std::mutex mutex_;
  double startedAt_ = -1;
  std::vector<double> durations_;
  platform::Debug::Notification::Token token_;
};

struct HostileCase {
  const char* name;
  BadAnswer answer;
  // Player seconds the rule that catches it allows; 0: caught without waiting.
  double limit;
  // The answer is a good one after all (nobody asks for a range): the flow finishes.
  bool finishes = false;
};

class HostileFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    content_ = new test_support::TempFolder("hostile-flow");
    const std::string root = content_->path();
    fs::create_directories(root + "/content/ab");
    fs::create_directories(root + "/content/data");
    test_support::WriteFile(root + "/content/ab/a.bin", std::string(3000, 'a'));
    test_support::WriteFile(root + "/content/data/b.txt", "the second file");
    content_pipeline::Options options;
    options.contentFolder = root + "/content";
    options.version = kVersion;
    options.serverOut = root + "/server";
    options.packageOut = root + "/package";
    options.packagePrefixes = {"none/"};
    options.packageVersion = "1.0.0.2026122401";  // the device holds an older version
    options.demo = true;                          // the debug lines the request times are read from
    std::string error;
    ASSERT_TRUE(content_pipeline::Build(options, nullptr, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete content_;
    content_ = nullptr;
  }
  void SetUp() override { platform::HttpClient::Defaults().maxBodyBytes = kMemoryCap; }

  static std::string Tree() { return content_->path() + "/server"; }
  static std::string Package() { return content_->path() + "/package"; }

  static inline test_support::TempFolder* content_ = nullptr;
  test_support::SavedSettings settings_;
};

// Files below `data` that are not the server's whole file of their path.
std::vector<std::string> ForeignFiles(const std::string& data, const std::string& tree) {
  std::vector<std::string> found;
  const std::string cache = data + "/cache";
  std::error_code ec;
  for (fs::recursive_directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string p = fs::relative(it->path(), cache).generic_string();
    if (it->path().filename().string().starts_with(".")) continue;  // a temporary file, not a final one
    if (!fs::exists(tree + "/" + p) ||
        test_support::ReadFile(it->path().string()) != test_support::ReadFile(tree + "/" + p)) {
      found.push_back(p);
    }
  }
  return found;
}

TEST_F(HostileFlowTest, EveryBadAnswerFailsInTimeAndEndsInARetryDialog) {
  const double stall = platform::HttpClient::Defaults().stallTimeout;
  const double slow = platform::HttpClient::Defaults().lowSpeedSeconds;
  const auto head = [](std::size_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
  };
  const auto hold = [](RawConnection& c, const std::atomic<bool>& on) {
    while (on && c.Pause(50ms)) {
    }
  };
  const std::string bomb = test_support::Gzip(std::string(16 * kMemoryCap, 'z'));
  const std::vector<HostileCase> cases = {
      {"idle after headers",
       [&](RawConnection& c, const std::string& body, const std::atomic<bool>& on) {
         if (c.Send(head(body.size()))) hold(c, on);
       },
       stall},
      {"1 byte/s trickle",
       [&](RawConnection& c, const std::string& body, const std::atomic<bool>& on) {
         if (!c.Send(head(body.size()))) return;
         for (std::size_t i = 0; on && i < body.size() && c.Send(body.substr(i, 1)); ++i) c.Pause(1s);
       },
       slow},
      {"endless body",
       [](RawConnection& c, const std::string&, const std::atomic<bool>& on) {
         if (!c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
         const std::string chunk(64 * 1024, 'e');
         while (on && c.Send(chunk)) {
         }
       },
       0},
      {"silent after connect", [&](RawConnection& c, const std::string&, const std::atomic<bool>& on) { hold(c, on); },
       stall},
      {"Content-Length above the body",
       [&](RawConnection& c, const std::string& body, const std::atomic<bool>&) {
         c.Send(head(body.size() + 100) + body);
       },
       0},
      {"Content-Length below the body",
       [&](RawConnection& c, const std::string& body, const std::atomic<bool>&) {
         c.Send(head(body.size() - 7) + body);
       },
       0},
      {"200 to a Range request",
       [&](RawConnection& c, const std::string& body, const std::atomic<bool>&) { SendWhole(c, body); }, 0, true},
      {"206 with a lying Content-Range",
       [](RawConnection& c, const std::string& body, const std::atomic<bool>&) {
         c.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/" + std::to_string(body.size()) +
                "\r\nContent-Length: 10\r\nConnection: close\r\n\r\n" + body.substr(0, 10));
       },
       0},
      {"redirect loop",
       [](RawConnection& c, const std::string&, const std::atomic<bool>&) {
         const std::string head = c.head();
         const std::size_t start = head.find(' ') + 1;
         c.Send("HTTP/1.1 302 Found\r\nLocation: " + head.substr(start, head.find(' ', start) - start) +
                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
       },
       0},
      {"gzip past the memory cap",
       [&bomb](RawConnection& c, const std::string&, const std::atomic<bool>&) {
         c.Send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) +
                "\r\nConnection: close\r\n\r\n" + bomb);
       },
       0},
  };
  const std::pair<Target, std::string> targets[] = {
      {Target::Init, "/query.php"}, {Target::List, "/unpackServer.json"}, {Target::File, "/ab/a.bin"}};
  for (const auto& [target, path] : targets) {
    for (const HostileCase& c : cases) {
      SCOPED_TRACE(std::string(TargetName(target)) + ": " + c.name);
      test_support::TempFolder root("hostile-flow");
      FlowServer server(Tree(), path, c.answer);
      test_support::ScopedLogCapture capture;
      reliability_test::FlowSession session(
          {.data = root.path() + "/data", .package = Package(), .resources = VARDEL_RESOURCES_DIR});
      ASSERT_TRUE(session.RunLocalPhase());
      Zad::ChannelAgent::mPcInitUrl = server.Base() + "query.php";
      RequestTimes times(target, session.clock());
      session.StartUpdate();
      // A second of the player's clock per frame while the server holds its
      // answer back (never while it is only slow to be scheduled); real time
      // bounds a rule that does not fire.
      const auto stopped = [&session] { return session.finishes() > 0 || !session.Dialogs().empty(); };
      ASSERT_TRUE(session.RunUntil(stopped, 60, 1.0, [&server] { return server.Holding(); }))
          << "neither a dialog nor the finish";
      EXPECT_EQ(ForeignFiles(root.path() + "/data", Tree()), std::vector<std::string>{});
      if (c.finishes) {
        EXPECT_EQ(session.finishes(), 1);
        EXPECT_TRUE(session.Dialogs().empty());
        EXPECT_EQ(test_support::ReadFile(root.path() + "/data/cache/ab/a.bin"), std::string(3000, 'a'));
        continue;
      }
      EXPECT_EQ(session.finishes(), 0);
      ASSERT_EQ(session.Dialogs().size(), 1u);
      const std::vector<double> durations = times.durations();
      // A content file is tried five times before the player is asked.
      EXPECT_EQ(durations.size(), target == Target::File ? 5u : 1u);
      for (const double seconds : durations) EXPECT_LE(seconds, c.limit + 5);

      server.Behave();
      session.Dialogs().back()->MClick();
      if (!session.RunUntil([&session] { return session.finishes() > 0; }, 30, 0.05)) {
        for (const auto& line : capture.Lines()) std::fprintf(stderr, "%s\n", line.message.c_str());
        FAIL() << "the retry did not finish the update";
      }
      EXPECT_EQ(ForeignFiles(root.path() + "/data", Tree()), std::vector<std::string>{});
      EXPECT_EQ(test_support::ReadFile(root.path() + "/data/cache/ab/a.bin"), std::string(3000, 'a'));
    }
  }
}

}  // namespace
