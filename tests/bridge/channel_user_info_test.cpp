/*
 * Checks the JSON text made from a channel user record. A fresh record is compared with an exact
 * string, while a filled one is parsed again and read back key by key. Together they fix the
 * spelling, types and order of the members as well as the escaping of text.
 */
#include "bridge/channel_user_info.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <limits>

namespace Zad {
namespace {

// The comparison is byte for byte: CreateTime, RechargeType and ServerThisID are numbers written
// in quotes, and no space follows the comma after CreateTime.
TEST(ChannelUserInfoTest, FreshRecordHasTheFixedLayout) {
  EXPECT_EQ(ChannelUserInfo{}.GetJson(),
            "{\"ZoneID\": 0, \"ZoneName\": \"\", \"RoleID\": 0, \"RoleName\": \"\", \"RoleLevel\": 0, "
            "\"Currency\": 0, \"Diamond\": 0, \"VIP\": 0, \"GuildName\": \"\", \"UserID\": \"\", "
            "\"CreateTime\": \"0\",\"ProductName\": \"\", \"ProductDesc\": \"\", \"Ratio\": \"\", "
            "\"RechargeType\": \"0\", \"ServerThisID\": \"0\", \"Power\": \"\", \"BindDiamond\": 0}");
}

TEST(ChannelUserInfoTest, EveryFieldLandsUnderItsKeyAsValidJson) {
  ChannelUserInfo info;
  info.ZoneID = -5;
  info.ServerThisID = 1001;
  info.ZoneName = "S1";
  info.RoleID = std::numeric_limits<std::int64_t>::max();
  // A quote, a backslash, a newline and a control character must be escaped to parse, and the
  // multi-byte characters must come back unchanged.
  info.RoleName = "say \"hi\"\\\n\x01龙🐉";
  info.RoleLevel = 60;
  info.Currency = 1;
  info.Diamond = 2;
  info.BindDiamond = 3;
  info.VIP = 4;
  info.GuildName = "g";
  info.UserID = "u";
  info.CreateTime = std::numeric_limits<std::int64_t>::min();
  info.ProductName = "pn";
  info.ProductDesc = "pd";
  info.Ratio = "1:10";
  info.RechargeType = 2;
  info.Power = "12345";

  const std::string json = info.GetJson();
  rapidjson::Document doc;
  ASSERT_FALSE(doc.Parse(json.c_str(), json.size()).HasParseError()) << json;
  // Stops here on a wrong count, which also keeps the index into the 18 names below within bounds.
  ASSERT_EQ(doc.MemberCount(), 18u);
  EXPECT_EQ(doc["ZoneID"].GetInt(), -5);
  EXPECT_EQ(doc["RoleID"].GetInt64(), std::numeric_limits<std::int64_t>::max());
  EXPECT_STREQ(doc["RoleName"].GetString(), "say \"hi\"\\\n\x01龙🐉");
  EXPECT_STREQ(doc["CreateTime"].GetString(), "-9223372036854775808");
  EXPECT_STREQ(doc["RechargeType"].GetString(), "2");
  EXPECT_STREQ(doc["ServerThisID"].GetString(), "1001");
  EXPECT_EQ(doc["BindDiamond"].GetInt(), 3);
  EXPECT_STREQ(doc["Power"].GetString(), "12345");
  // Member order is part of the format.
  const char* order[] = {"ZoneID",      "ZoneName", "RoleID",       "RoleName",     "RoleLevel",  "Currency",
                         "Diamond",     "VIP",      "GuildName",    "UserID",       "CreateTime", "ProductName",
                         "ProductDesc", "Ratio",    "RechargeType", "ServerThisID", "Power",      "BindDiamond"};
  int i = 0;
  for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it, ++i) EXPECT_STREQ(it->name.GetString(), order[i]);
}

}  // namespace
}  // namespace Zad
