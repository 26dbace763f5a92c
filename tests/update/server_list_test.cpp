// The server list of the init reply: pages, the server search and the package.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/files/player_prefs.h"
#include "update/support/update_fixture.h"

namespace update_test {
namespace {

using VardelEngine::GameHttpManager;
using VardelEngine::ServerPageData;

class ServerListTest : public UpdateFixture {
 protected:
  // The stored keys and the server list are static state that outlives the player. The list goes
  // back to empty rather than to nullopt, which is what a failed parse leaves.
  void TearDown() override {
    for (const char* key : {"savedip", "last_plat_id", "lastserver_id"}) platform::PlayerPrefs::DeleteKey(key);
    GameHttpManager::ServerInfoList = std::vector<VardelEngine::ServerInfo>{};
  }
  // Takes the route of a real reply: the document is stored on the manager, which then parses it.
  // Returns whether the manager accepted it.
  bool Parse(const std::string& json) {
    auto doc = std::make_shared<rapidjson::Document>();
    doc->Parse(json.c_str());
    http().server_infoJson = doc;
    return http().ParseServerListInfo();
  }
  // Both ends of the id range belong to the page. emplace keeps an existing page of the same name,
  // so a second call with that name has no effect.
  void Page(const std::string& name, int start, int end) {
    http().serverPageDic.emplace(name, ServerPageData{name, start, end, {}});
  }
};

TEST_F(ServerListTest, ServersJoinTheFirstPageThatHoldsTheirId) {
  Page("a", 1, 20);
  Page("b", 11, 20);
  Page("c", 21, 30);
  // Id 12 fits pages a and b and goes to a alone, 25 goes to c, and 99 fits none. Ids and ports
  // may be numbers or texts.
  ASSERT_TRUE(Parse(R"([{"plat_id":"p1","last_server":"12","server_list":[{"id":12,"port":"80"},{"id":"25"},{"id":99}]},
                        {"plat_id":"p2"}])"));
  EXPECT_EQ(http().serverPageDic["a"].serverList.size(), 1u);
  EXPECT_TRUE(http().serverPageDic["b"].serverList.empty());
  ASSERT_EQ(http().serverPageDic["c"].serverList.size(), 1u);
  EXPECT_EQ(http().serverPageDic["c"].serverList[0].id, 25);
  ASSERT_EQ(GameHttpManager::ServerInfoList->size(), 2u);
  EXPECT_EQ((*GameHttpManager::ServerInfoList)[0].server_list->at(0).port, 80);
  // An area without a server_list keeps nullopt, so reading its servers needs a check first.
  EXPECT_FALSE((*GameHttpManager::ServerInfoList)[1].server_list.has_value());
  EXPECT_EQ(http().FindRecommendServer()->id, 12);

  EXPECT_FALSE(Parse(R"({"not":"an array"})"));
  // A failed parse also drops the list from the earlier success, so no old servers remain in use.
  // An empty array, by contrast, parses but has nothing to recommend.
  EXPECT_FALSE(GameHttpManager::ServerInfoList.has_value());
  EXPECT_FALSE(http().FindRecommendServer().has_value());
  ASSERT_TRUE(Parse("[]"));
  EXPECT_FALSE(http().FindRecommendServer().has_value());
}

TEST_F(ServerListTest, FindServerFollowsTheStoredChoices) {
  ASSERT_TRUE(Parse(R"([{"plat_id":"p1","server_list":[{"id":30,"cross_id":5,"ip":"1.1.1.1"},{"id":7,"ip":"2.2.2.2"}]},
                        {"plat_id":"p2","server_list":[{"id":7,"ip":"3.3.3.3"}]}])"));
  EXPECT_EQ(http().FindServer(5)->id, 30);  // by cross id, no last server stored
  platform::PlayerPrefs::SetString("lastserver_id", "31");
  // With a last server stored, matching the cross id is not enough: server 30 has cross id 5, but
  // its id is not 31.
  EXPECT_FALSE(http().FindServer(5).has_value());
  platform::PlayerPrefs::DeleteKey("lastserver_id");

  // Id 7 exists in both areas. With no address saved the first one wins, and its plat_id is stored
  // for the next search.
  EXPECT_EQ(http().FindServer(7)->ip, "2.2.2.2");
  EXPECT_EQ(platform::PlayerPrefs::GetString("last_plat_id"), "p1");
  platform::PlayerPrefs::SetString("savedip", "3.3.3.3");
  EXPECT_EQ(http().FindServer(7)->ip, "3.3.3.3");  // the search goes on to later areas
  EXPECT_EQ(platform::PlayerPrefs::GetString("last_plat_id"), "p2");
  platform::PlayerPrefs::DeleteKey("savedip");
  EXPECT_EQ(http().FindServer(7)->ip, "3.3.3.3");  // the last area first, without writing
}

TEST_F(ServerListTest, PackageInfoReadsNumbersFromTextsToo) {
  auto doc = std::make_shared<rapidjson::Document>();
  doc->Parse(R"({"version":"1.0.3","url":"http://x/a.apk","size":"5000000000","md5":"ab","msg":"new"})");
  http().package_infoJson = doc;
  ASSERT_TRUE(http().ParsePackageInfoInfo());
  EXPECT_EQ(http().packageInfo->version, "1.0.3");
  // The size comes as text and is above the 32-bit range, so it must be read as a 64-bit number.
  // The missing name reads as empty.
  EXPECT_EQ(http().packageInfo->size, 5000000000);
  EXPECT_EQ(http().packageInfo->name, "");
  http().package_infoJson.reset();
  EXPECT_FALSE(http().ParsePackageInfoInfo());
}

}  // namespace
}  // namespace update_test
