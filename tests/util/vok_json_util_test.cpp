#include "util/vok_json_util.h"

#include <gtest/gtest.h>

#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace {

using VardelEngine::JsonCastHelper;
using VardelEngine::StringMap;
using VardelEngine::VokJsonUtil;

// root_ points into doc_, so it holds only while doc_ is neither reset nor reassigned. The capture
// is built with the fixture, before SetUp runs, so lines logged while parsing would count too.
class VokJsonUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value of "big" is 2^53 + 1, which a double can't hold, so reading it back exactly shows
    // that it never passed through one.
    doc_ = VokJsonUtil::Parse(
        R"({"s":"42","word":"abc","n":7,"big":9007199254740993,"f":1.5,"neg":-3,"b":true,"nul":null,)"
        R"("obj":{"k":1},"arr":[1,2],"fs":" 2.5 ","zh":"\u4e2d"})");
    // A failed assertion here leaves SetUp before the pointer is taken, and the test body is then
    // skipped.
    ASSERT_TRUE(doc_.has_value());
    root_ = &*doc_;
  }
  std::optional<rapidjson::Document> doc_;
  const rapidjson::Value* root_ = nullptr;
  test_support::ScopedLogCapture capture_;
};

TEST_F(VokJsonUtilTest, NodeGettersGiveTextFormsAndDefaults) {
  const struct {
    const char* key;
    std::string text;
    int asInt;  // GetInt with default 7... use -1 as the default
  } cases[] = {
      {"s", "42", 42},           {"word", "abc", -1},  {"n", "7", 7},       {"big", "9007199254740993", -1},
      {"f", "1.5", -1},          {"neg", "-3", -3},    {"b", "True", -1},   {"nul", "", -1},
      {"obj", R"({"k":1})", -1}, {"arr", "[1,2]", -1}, {"missing", "", -1}, {"zh", "\xE4\xB8\xAD", -1},
  };
  // Text that spells a number converts, so "42" gives 42. A fraction, a bool, null, a container or
  // a value beyond int gives the default -1, while as text containers come back as compact JSON.
  for (const auto& c : cases) {
    EXPECT_EQ(VokJsonUtil::GetString(root_, c.key), c.text) << c.key;
    EXPECT_EQ(VokJsonUtil::GetInt(root_, c.key, -1), c.asInt) << c.key;
  }
  EXPECT_EQ(VokJsonUtil::GetStringSafe(root_, "missing", "dflt"), "dflt");
  EXPECT_EQ(VokJsonUtil::GetInt(root_, "word", 7), 7);
  EXPECT_FLOAT_EQ(VokJsonUtil::GetFloat(root_, "fs"), 2.5f);
  EXPECT_FLOAT_EQ(VokJsonUtil::GetFloat(root_, "word"), 0.0f);
  EXPECT_EQ(VokJsonUtil::GetLong(root_, "big"), 9007199254740993);
  EXPECT_EQ(VokJsonUtil::GetLong(root_, "missing"), 0);
  // Neither missing keys nor unconvertible values were logged.
  EXPECT_TRUE(capture_.Lines().empty());
}

TEST_F(VokJsonUtilTest, AbsentAndNonObjectNodesNeverFail) {
  EXPECT_EQ(VokJsonUtil::GetString(nullptr, "s"), "");
  EXPECT_EQ(VokJsonUtil::GetInt(nullptr, "s", 9), 9);
  const rapidjson::Value& array = (*root_)["arr"];
  EXPECT_EQ(VokJsonUtil::GetString(&array, "s"), "");
  EXPECT_EQ(VokJsonUtil::GetLong(&array, "s"), 0);
  // A node that isn't an object makes GetLong log, unlike a missing key in an object.
  EXPECT_EQ(capture_.Count("GetLong--->>"), 1u);
  EXPECT_FALSE(JsonCastHelper::JsonDataContainsKey(nullptr, "s"));
  EXPECT_FALSE(JsonCastHelper::JsonDataContainsKey(&array, "s"));
}

TEST_F(VokJsonUtilTest, CastHelperTypedGettersLogWrongKinds) {
  EXPECT_TRUE(JsonCastHelper::JsonDataContainsKey(root_, "nul"));
  // Compares addresses: the getter hands out the node inside the document, not a copy.
  EXPECT_EQ(JsonCastHelper::JsonDataGetData(root_, "obj"), &(*root_)["obj"]);
  EXPECT_EQ(JsonCastHelper::JsonDataGetData(root_, "missing"), nullptr);
  EXPECT_EQ(JsonCastHelper::JsonDataGetString(root_, "n"), "7");
  EXPECT_EQ(JsonCastHelper::JsonDataGetString(root_, "missing"), "");
  EXPECT_EQ(JsonCastHelper::JsonDataGetInt(root_, "n"), 7);
  EXPECT_EQ(JsonCastHelper::JsonDataGetInt(root_, "missing"), 0);
  EXPECT_TRUE(JsonCastHelper::JsonDataGetBool(root_, "b"));
  EXPECT_FALSE(JsonCastHelper::JsonDataGetBool(root_, "missing"));
  EXPECT_TRUE(capture_.Lines().empty());
  // The typed getter doesn't convert: the string "42" gives 0 here, where GetInt gives 42.
  EXPECT_EQ(JsonCastHelper::JsonDataGetInt(root_, "s"), 0);
  EXPECT_EQ(JsonCastHelper::JsonDataGetInt(root_, "big"), 0);
  EXPECT_FALSE(JsonCastHelper::JsonDataGetBool(root_, "n"));
  // One line for the string and one for the number too big for int.
  EXPECT_EQ(capture_.Count("JsonDataGetInt--->>"), 2u);
  EXPECT_EQ(capture_.Count("JsonDataGetBool--->>"), 1u);
}

TEST(VokJsonUtilParseTest, MalformedTextIsNulloptWithALogLine) {
  test_support::ScopedLogCapture capture;
  // Nesting this deep could exhaust the stack of a recursive parser, so it must be turned down
  // like other malformed text.
  const std::string deep(100000, '[');
  for (const std::string& text : {std::string(""), std::string("{"), std::string("{\"a\":}"), std::string("[1,]"),
                                  std::string("nul"), std::string("{\"a\":1}x"), deep}) {
    EXPECT_FALSE(VokJsonUtil::Parse(text).has_value()) << text.substr(0, 20);
  }
  // One line for each of the seven texts; the successful parse comes after the count.
  EXPECT_EQ(capture.Count("JsonParse--->>"), 7u);
  EXPECT_TRUE(VokJsonUtil::Parse("[1]").has_value());
}

TEST(VokJsonUtilMapTest, MapGettersDefaultToZeroAndEmpty) {
  // Values are text and are parsed on each read. The one under "l" lies below the 32-bit range, so
  // GetLong must work in 64 bits.
  const StringMap map{{"i", " 12 "}, {"l", "-9000000000"}, {"f", "0.25"}, {"bad", "x"}};
  EXPECT_EQ(VokJsonUtil::GetIntSafe(map, "missing"), 0);
  EXPECT_EQ(VokJsonUtil::GetInt(map, "i"), 12);
  EXPECT_EQ(VokJsonUtil::GetInt(map, "bad"), 0);
  EXPECT_EQ(VokJsonUtil::GetLong(map, "l"), -9000000000);
  EXPECT_FLOAT_EQ(VokJsonUtil::GetFloat(map, "f"), 0.25f);
  EXPECT_EQ(VokJsonUtil::GetString(map, "missing"), "");
  EXPECT_EQ(VokJsonUtil::GetStringSafe(map, "missing", "d"), "d");
}

}  // namespace
