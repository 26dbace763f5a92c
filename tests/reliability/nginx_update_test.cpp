// The content update against a production static server: nginx, started by
// the test, serves the pipeline's content tree (and the init reply as a fixed
// file). The whole update lands byte for byte over reused connections, and a
// ranged request continues a partial file as nginx's 206 answer says.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bridge/channel_agent.h"
#include "content_pipeline/content_pipeline.h"
#include "platform/http/http_request.h"
#include "platform/objects/player.h"
#include "reliability/support/data_folder_check.h"
#include "reliability/support/flow_session.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/nginx_server.h"
#include "support/quiet_test_log.h"
#include "support/run_frames.h"
#include "support/temp_folder.h"
#include "update/assets_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVersion = "1.0.0.2026122402";
constexpr int kFiles = 60;

// gtest builds a new fixture for each test, so every test gets its own temporary folder and its
// own run of the pipeline.
class NginxUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so neither test needs to look for
    // nginx itself.
    if (!test_support::NginxServer::Binary()) GTEST_SKIP() << "nginx is not installed (scripts/setup installs it)";
    const std::string content = root_.path() + "/content";
    for (int i = 0; i < kFiles; ++i) {
      const std::string p = "ab/f" + std::to_string(i) + ".bin";
      fs::create_directories(fs::path(content + "/" + p).parent_path());
      // Sizes run from 100 bytes (i = 0) to 5823 (i = 59). Letters repeat after 26 files, but the
      // lengths still differ, so f0 and f26 cannot be swapped unnoticed.
      test_support::WriteFile(content + "/" + p, std::string(100 + i * 97, static_cast<char>('a' + i % 26)));
    }
    std::string big(3 << 20, '\0');
    // The pattern repeats only every 32768 bytes, so a continuation written at a slightly wrong
    // offset changes the bytes; a constant fill would hide it.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 7);
    fs::create_directories(content + "/data");
    test_support::WriteFile(content + "/data/big.bin", big);
    content_pipeline::Options options;
    options.contentFolder = content;
    options.version = kVersion;
    // One below kVersion, so a device starting from the package has an update to fetch.
    options.packageVersion = "1.0.0.2026122401";
    options.serverOut = root_.path() + "/server";
    options.packageOut = root_.path() + "/package";
    // No content path starts with this prefix. The request count below relies on every file coming
    // from the server.
    options.packagePrefixes = {"none/"};
    std::string error;
    ASSERT_TRUE(content_pipeline::Build(options, nullptr, &error)) << error;
  }

  std::string Tree() const { return root_.path() + "/server"; }

  // Declared before root_ and so destroyed after it: the log stays quiet while the folder is
  // removed.
  test_support::QuietTestLog quiet_;
  test_support::TempFolder root_{"nginx-update"};
};

// Both download addresses are the same server. `base` ends in a slash, since callers append paths
// to it directly.
std::string Reply(const std::string& base) {
  return R"({"param_list":{"update_url":")" + base + R"(","update_url2":")" + base +
         R"(","switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":")" + kVersion + R"("}}})";
}

TEST_F(NginxUpdateTest, TheWholeUpdateLandsOverReusedConnections) {
  test_support::NginxServer nginx({.root = Tree()});
  ASSERT_TRUE(nginx.running()) << nginx.error();
  const std::string base = nginx.Base();
  // nginx answers the init query too, from a file at the query's path (the
  // query string does not matter to a static file).
  test_support::WriteFile(Tree() + "/query.php", Reply(base));

  reliability_test::FlowSession session(
      {.data = root_.path() + "/data", .package = root_.path() + "/package", .resources = VARDEL_RESOURCES_DIR});
  ASSERT_TRUE(session.RunLocalPhase());
  // Set after the local phase, because that phase applies the package's channel configuration and
  // could replace an address set earlier.
  Zad::ChannelAgent::mPcInitUrl = base + "query.php";
  session.StartUpdate();
  // A dialog ends the wait too, so a failed update is reported at once with its message instead of
  // after 60 seconds.
  ASSERT_TRUE(session.RunUntil([&session] { return session.finishes() > 0 || !session.Dialogs().empty(); }, 60));
  ASSERT_EQ(session.finishes(), 1) << reliability_test::FlowSession::Message(session.Dialogs().back());

  const std::string data = root_.path() + "/data";
  EXPECT_EQ(test_support::ReadFile(data + "/version.txt"), kVersion);
  int files = 0;
  // Walks the source content rather than the server tree, which also holds query.php and the
  // pipeline's own files.
  for (const auto& entry : fs::recursive_directory_iterator(root_.path() + "/content")) {
    if (!entry.is_regular_file()) continue;
    const std::string p = fs::relative(entry.path(), root_.path() + "/content").generic_string();
    EXPECT_EQ(test_support::ReadFile(data + "/cache/" + p), test_support::ReadFile(Tree() + "/" + p)) << p;
    ++files;
  }
  // Guards the loop above, which would pass without comparing anything if the folder were empty.
  // The extra one is big.bin.
  EXPECT_EQ(files, kFiles + 1);
  EXPECT_EQ(reliability_test::WrongCachedFiles(session.assets().LocalUnpackAssetsDataDic, data + "/cache"),
            std::vector<std::string>{});

  // Every request answered whole, once; the connections were kept and reused.
  const std::vector<test_support::AccessLine> log = nginx.AccessLog(static_cast<std::size_t>(kFiles + 3));
  // 60 small files, big.bin, the init reply and the list make 63 requests; a retry or a second
  // fetch would raise the count.
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kFiles + 3));  // the init reply, the list, the files
  std::set<long long> connections;
  for (const auto& line : log) {
    EXPECT_EQ(line.status, 200) << line.request;
    connections.insert(line.connection);
  }
  // One connection per request would give 63 here.
  EXPECT_LE(connections.size(), 3u) << "nginx saw a new connection for most requests";
}

TEST_F(NginxUpdateTest, ARangedRequestContinuesAPartialFile) {
  test_support::NginxServer nginx({.root = Tree()});
  ASSERT_TRUE(nginx.running()) << nginx.error();
  const std::string whole = test_support::ReadFile(Tree() + "/data/big.bin");
  const std::string partial = root_.path() + "/big.part";
  // An arbitrary cut inside the 3145728 byte file, leaving 1911161 bytes to fetch.
  const std::size_t have = 1234567;
  test_support::WriteFile(partial, whole.substr(0, have));

  // Declared before the player, which holds a pointer to it, so the clock outlives the player.
  platform::ManualClock clock;
  platform::Player player(&clock);
  auto request = platform::HttpRequest::GetToFile(nginx.Base() + "data/big.bin", partial);
  request->SetRequestHeader("Range", "bytes=" + std::to_string(have) + "-");
  // The size expected is that of the finished file, not of the remaining range.
  request->ExpectFileSize(whole.size());
  request->Send();
  ASSERT_TRUE(test_support::RunFramesUntil(
      player, [&request] { return request->isDone(); }, 30));
  ASSERT_FALSE(request->error()) << *request->error();
  EXPECT_EQ(request->responseCode(), 206);
  // Range ends are inclusive, hence the minus one: "bytes 1234567-3145727/3145728".
  EXPECT_EQ(
      request->GetResponseHeader("Content-Range"),
      "bytes " + std::to_string(have) + "-" + std::to_string(whole.size() - 1) + "/" + std::to_string(whole.size()));
  // Counts this response's body only; the bytes already in the partial file are left out.
  EXPECT_EQ(request->downloadedBytes(), whole.size() - have);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two 3 MB strings.
  EXPECT_TRUE(test_support::ReadFile(partial) == whole) << "the continued file differs from the server's";

  const std::vector<test_support::AccessLine> log = nginx.AccessLog(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].status, 206);
  EXPECT_EQ(log[0].range, "bytes=" + std::to_string(have) + "-");
}

}  // namespace
