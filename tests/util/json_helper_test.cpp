/*
 * Checks how records turn into JSON and back, as arrays inside an Items object and as ordered
 * dictionaries stored as parallel key and value arrays. Row takes part by listing its fields in
 * VisitFields, which serves both writing and reading. Well-formed text with unsuitable values
 * falls back to defaults, while malformed text or a root that is not an object throws.
 */
#include "util/json_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "util/client_config_data.h"

namespace {

using VardelEngine::JsonHelper;

struct Row {
  int id = 0;
  std::string name;
  double weight = 0;
  bool on = false;
  std::uint8_t small = 0;
  std::vector<int> tags;
  std::map<std::string, int> counts;
  template <class V>
  void VisitFields(V& v) {
    v("id", id);
    v("name", name);
    v("weight", weight);
    v("on", on);
    v("small", small);
    v("tags", tags);
    v("counts", counts);
  }
};

TEST(JsonHelperTest, ArraysRoundTripThroughTheWrapper) {
  EXPECT_EQ(JsonHelper::ToJson(std::vector<Row>{}), JsonHelper::DEFAULT_VALUE);
  std::vector<Row> rows(2);
  rows[0] = {1, "a\"b", 0.5, true, 7, {1, 2}, {{"x", 3}}};
  rows[1].name = "\xE4\xB8\xAD";
  const std::string text = JsonHelper::ToJson(rows);
  // The first 46 characters end with the quote that opens the next key, which is enough to pin the
  // field order, the escaped quote and the number format.
  EXPECT_EQ(text.substr(0, 46), R"({"Items":[{"id":1,"name":"a\"b","weight":0.5,")");
  const auto back = JsonHelper::FromJson<Row>(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "a\"b");
  EXPECT_EQ(back[0].tags, (std::vector<int>{1, 2}));
  EXPECT_EQ(back[0].counts.at("x"), 3);
  EXPECT_EQ(back[1].name, "\xE4\xB8\xAD");
  EXPECT_TRUE(JsonHelper::FromJson<Row>(R"({"Other":1})").empty());
}

// Fields that are missing, of another kind or out of range keep their defaults.
TEST(JsonHelperTest, MismatchedFieldsKeepDefaultsAndMalformedTextThrows) {
  // A plain cast would turn 300 into 44 in the eight-bit field, so the 0 expected below shows a
  // range check. The elements 3 and null are not objects, yet each still yields a row.
  const auto rows = JsonHelper::FromJson<Row>(
      R"({"Items":[{"id":"7","name":5,"weight":"x","on":1,"small":300,"tags":{},"extra":[1]}, 3, null]})");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, 0);
  EXPECT_EQ(rows[0].name, "");
  EXPECT_EQ(rows[0].small, 0);
  EXPECT_TRUE(rows[0].tags.empty());
  for (const char* bad : {"", "[]", "{", "{\"Items\":[}", "\"text\""}) {
    EXPECT_THROW(JsonHelper::FromJson<Row>(bad), platform::RecordSerializer::Error) << bad;
  }
  VardelEngine::JsonParse parse;
  EXPECT_EQ(parse.Parse<Row>(R"({"id":4})").id, 4);
  Row nan;
  nan.weight = std::nan("");
  // NaN never equals itself, so the round trip is checked with isnan instead of a comparison.
  EXPECT_TRUE(std::isnan(parse.Parse<Row>(parse.toJson(nan)).weight));
}

TEST(ClientConfigDataTest, NestedTablesRoundTripInOrder) {
  VardelEngine::ClientConfigData config;
  VardelEngine::DetailDictSerializableDictionary row;
  row.Add("hp", "100");
  row.Add("name", "\xE5\x89\x91");
  // A repeated key is refused and the stored value stays, which is why the text below still has
  // 100 for hp.
  EXPECT_FALSE(row.Add("hp", "1"));
  VardelEngine::ItemDictSerializableDictionary table;
  // 1001 goes in before 1000 so that insertion order and sorted order differ in the expected text.
  table.Add("1001", row);
  table.Add("1000", {});
  config.data.Add("hero", table);
  const std::string text = platform::RecordSerializer::ToJson(config);
  EXPECT_EQ(text, R"({"data":{"keys":["hero"],"values":[{"keys":["1001","1000"],"values":[{"keys":["hp","name"],)"
                  R"("values":["100","剑"]},{"keys":[],"values":[]}]}]}})");
  const auto back = platform::RecordSerializer::FromJson<VardelEngine::ClientConfigData>(text);
  const auto* hero = back.data.TryGetValue("hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->begin()->first, "1001");
  EXPECT_EQ(*hero->TryGetValue("1001")->TryGetValue("hp"), "100");

  VardelEngine::DetailDBDictSerializableDictionary numbered;
  numbered.Add(3, "c");
  numbered.Add(-1, "m");
  // ToJson puts the vector inside an Items object, so the text has to be read back through the
  // matching Wrapper type.
  const auto numberedBack = platform::RecordSerializer::FromJson<
      VardelEngine::JsonHelper::Wrapper<VardelEngine::DetailDBDictSerializableDictionary>>(
      JsonHelper::ToJson(std::vector{numbered}));
  ASSERT_EQ(numberedBack.Items.size(), 1u);
  EXPECT_EQ(*numberedBack.Items[0].TryGetValue(-1), "m");
  // Uneven or repeated keys: extra entries are dropped, the first value of a key wins.
  const auto uneven = platform::RecordSerializer::FromJson<VardelEngine::ClientConfigData>(
      R"({"data":{"keys":["a","a","b"],"values":[{},{"keys":["x"],"values":["y"]}]}})");
  // The first a pairs with the empty table, the second a is a repeat and b has no value, so one
  // entry with no rows remains.
  EXPECT_EQ(uneven.data.Count(), 1u);
  EXPECT_EQ(uneven.data.TryGetValue("a")->Count(), 0u);
}

}  // namespace
