// Launch milestones posted to the development server's report endpoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "bridge/channel_agent.h"
#include "loader/config.h"
#include "update/game_http_reported_manager.h"
#include "update/support/flow_fixture.h"

namespace update_test {
namespace {

using VardelEngine::GameHttpReportedManager;

// Empty fields in the middle count, but std::getline yields none after a trailing tab: "a\t\tb"
// gives three fields and "a\tb\t" gives two. An empty last field would therefore lower the sizes
// the tests compare.
std::vector<std::string> Fields(const std::string& record) {
  std::vector<std::string> fields;
  std::stringstream in(record);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

class LaunchReportsTest : public FlowFixture {
 protected:
  GameHttpReportedManager& reports() { return *GameHttpReportedManager::_instance(); }
  // The count is the server's running total, not the number of new reports. The wait ends at count
  // or more, and the second test then rejects a surplus.
  bool ReportsArrive(std::size_t count) {
    return RunUntil([&] { return server_->Reports().size() >= count; }) && server_->Reports().size() == count;
  }
};

TEST_F(LaunchReportsTest, EachMilestoneIsPostedOnceWithItsFields) {
  reports().StartApp();
  reports().StartApp();
  ASSERT_TRUE(ReportsArrive(1));
  const std::vector<std::string> start = Fields(server_->Reports()[0]);
  ASSERT_EQ(start.size(), 11u);
  EXPECT_EQ(start[0], "10000");
  EXPECT_EQ(start[1], "and_channel");
  EXPECT_EQ(start[3], "1.0.3");
  EXPECT_EQ(start[4], "0");

  // The handshake sends 10010, 10020 and 10030; a second handshake sends nothing.
  config::assetsVersion = "5";
  server_->SetInitReply(R"({"param_list":{"update_url":"${CONTENT_URL}"}})");
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));
  // One start report plus three from the handshake. A late duplicate of the start report would
  // also break this total.
  ASSERT_TRUE(ReportsArrive(4));
  http().Get_Http_InitInfo();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 2; }));
  // Extra frames after the second handshake give an unwanted post time to reach the server before
  // the records are read.
  Frames(5);
  // The posts run side by side, so they may arrive in any order.
  std::vector<std::string> records = server_->Reports();
  ASSERT_EQ(records.size(), 4u);
  // Codes of equal length sort as text in numeric order, so the start report 10000 lands at index
  // 0 and the handshake's records at i + 1.
  std::sort(records.begin(), records.end());
  const char* codes[] = {"10010", "10020", "10030"};
  const std::size_t sizes[] = {7, 7, 8};
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> fields = Fields(records[i + 1]);
    ASSERT_EQ(fields.size(), sizes[i]) << codes[i];
    EXPECT_EQ(fields[0], codes[i]);
    EXPECT_EQ(fields[4], "5");
  }
  EXPECT_EQ(Fields(records[3])[7], "5");
}

TEST_F(LaunchReportsTest, WithoutAChannelAddressTheReportServerFollowsTheInitDomainOnce) {
  // The fixture's constructor stored a report address. With it gone, the address is built from the
  // part of the init address after the comma: example.test becomes report.example.test.
  Zad::ChannelAgent::mPcReportUrl.clear();
  Zad::ChannelAgent::mPcInitUrl = "https://init.example/q.php,example.test";
  EXPECT_EQ(GameHttpReportedManager::GetLogReportDataUrl(), "https://report.example.test/report.php");
  // The flag no longer matters for the second call, because the first result stays in
  // config::logReportDataUrl. The fixture's destructor clears that static for the next test.
  config::useHttps = false;
  EXPECT_EQ(GameHttpReportedManager::GetLogReportDataUrl(), "https://report.example.test/report.php");
  EXPECT_EQ(config::logReportDataUrl, "https://report.example.test/report.php");
}

}  // namespace
}  // namespace update_test
