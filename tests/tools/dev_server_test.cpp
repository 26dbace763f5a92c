#include "dev_server/dev_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "util/base64.h"

namespace dev_server {
namespace {

class DevServerTest : public ::testing::Test {
 protected:
  DevServerTest() {
    std::filesystem::create_directories(temp_.path() + "/tree/and/ab");
    std::ofstream(temp_.path() + "/tree/and/ab/a.txt") << kText;
    std::ofstream(temp_.path() + "/secret") << "outside";
  }

  static constexpr const char* kText = "0123456789abcdefghij";
  test_support::TempFolder temp_{"dev-server"};
  DevServer server_{{.contentRoot = temp_.path() + "/tree",
                     .initReply = R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
                                  R"("report_url":"${REPORT_URL}"}})"}};
};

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
  EXPECT_EQ(server_.InitQueries(), std::vector<std::string>{"plat=and&pkg=1.0.0"});
  EXPECT_EQ(client.Get("/other.php")->status, 404);

  server_.SetInitError("维护中");
  EXPECT_EQ(client.Get("/query.php")->body, "HttpError:维护中");
  server_.SetInitError("");
  EXPECT_EQ(client.Get("/query.php")->body.front(), '{');
}

TEST_F(DevServerTest, BothContentServersServeTheTreeWithHeadAndRanges) {
  test_support::ScopedLogCapture quiet;  // the lines it causes are expected
  for (ContentServer* content : {&server_.content(), &server_.content2()}) {
    auto client = ClientOf(content->Base());
    EXPECT_EQ(client.Get("/and/ab/a.txt?3f")->body, kText);
    auto head = client.Head("/and/ab/a.txt");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Length"), "20");
    EXPECT_TRUE(head->body.empty());
    auto range = client.Get("/and/ab/a.txt", {{"Range", "bytes=5-9"}});
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->body, "56789");
    EXPECT_EQ(client.Get("/and/ab/missing")->status, 404);
    EXPECT_EQ(client.Get("/../secret")->status, 404);
  }
}

TEST_F(DevServerTest, FaultsHitTheirEndpointAndPathForAsManyRequestsAsAsked) {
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
  auto reply = client.Post("/report.php", httplib::Params{{"data", data}});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "ok");
  EXPECT_EQ(server_.Reports(), std::vector<std::string>{record});
}

}  // namespace
}  // namespace dev_server
