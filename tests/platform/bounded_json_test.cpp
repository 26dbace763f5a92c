// The bounded JSON reader and the writer without recursion.
#include "platform/files/bounded_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/objects/player.h"

namespace {

using platform::DocumentKind;
using platform::ParseJson;

// Repeats open and close depth times around inner: Nested(2, "[", "1", "]") gives [[1]]. It loops,
// so building 300,000 levels does not use up the test's own stack.
std::string Nested(std::size_t depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string text;
  text.reserve(depth * (open.size() + close.size()) + inner.size());
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(BoundedJsonTest, DocumentsPastTheDepthOrSizeAreRefusedWithTheirReason) {
  // The refusal is matched as a part of the message. The size is checked before the depth: the
  // deep journal line has 2 * 300,000 + 3 = 600,003 bytes and is refused for its length, although
  // it is also too deep. Objects and arrays count alike, so 32 pairs make 64 levels, the deepest
  // allowed. Offsets count from 0: in {"a":1,} the brace after the comma is at 7.
  struct Case {
    const char* name;
    std::string text;
    DocumentKind kind;
    const char* refusal;  // null: parses
  } cases[] = {
      {"one member 100,000 deep", R"({"param_list":)" + Nested(100000, R"({"a":)", "1", "}") + "}",
       DocumentKind::InitReply, "nested deeper than 64 levels"},
      {"150,000 [ without an end", std::string(150000, '['), DocumentKind::UpdateList, "nested deeper than 64 levels"},
      {"a record 300,000 deep", Nested(300000, "[", "\"p\"", "]"), DocumentKind::Record,
       "nested deeper than 64 levels"},
      {"a journal line 300,000 deep", Nested(300000, "[", "\"p\"", "]"), DocumentKind::JournalLine,
       "600003 bytes, longer than the limit of 65536 bytes (journal line)"},
      {"the key-value store 100,000 deep", R"({"s":)" + Nested(100000, R"({"k":)", "\"v\"", "}") + "}",
       DocumentKind::KeyValueStore, "nested deeper than 64 levels"},
      {"a configuration text 100,000 deep", Nested(100000, "[", "{}", "]"), DocumentKind::Config,
       "nested deeper than 64 levels"},
      {"64 levels", Nested(64, "[", "1", "]"), DocumentKind::Config, nullptr},
      {"65 levels", Nested(65, "[", "1", "]"), DocumentKind::Config, "nested deeper than 64 levels"},
      {"64 levels of objects and arrays", Nested(32, R"({"a":[)", "null", "]}"), DocumentKind::Record, nullptr},
      {"a journal line past its size", "\"" + std::string(70000, 'x') + "\"", DocumentKind::JournalLine,
       "70002 bytes, longer than the limit of 65536 bytes (journal line)"},
      {"a syntax error", R"({"a":1,})", DocumentKind::Config, "offset 7: "},
      {"trailing text", R"({"a":1} x)", DocumentKind::Config, "offset 8: "},
      {"NaN without leave", R"({"a":NaN})", DocumentKind::Record, "offset 5: "},
      {"a byte-order mark", "\xEF\xBB\xBF[1]", DocumentKind::Config, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rapidjson::Document document;
    const auto refusal = ParseJson(c.text, c.kind, &document);
    // ParseJson returns the reason for a refusal, so an empty result means success.
    if (!c.refusal) {
      EXPECT_FALSE(refusal) << *refusal;
      EXPECT_FALSE(document.IsNull());
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
    // A refused text leaves the document null, so a caller cannot pick up a half-read value.
    EXPECT_TRUE(document.IsNull());
  }
}

TEST(BoundedJsonTest, OptionsAllowNanAndTextAfterTheValue) {
  rapidjson::Document document;
  EXPECT_FALSE(ParseJson(R"({"a":NaN,"b":-Infinity})", DocumentKind::Record, &document, {.allowNanAndInf = true}));
  EXPECT_TRUE(std::isnan(document["a"].GetDouble()));
  // The same document is parsed into again, and the new value replaces the old one. Without
  // stopWhenDone the tail would be refused, as the trailing text case above shows.
  EXPECT_FALSE(ParseJson(R"({"a":1} tail)", DocumentKind::Record, &document, {.stopWhenDone = true}));
  EXPECT_EQ(document["a"].GetInt(), 1);
}

TEST(BoundedJsonTest, TheRunningPlayersLimitsApply) {
  // This is [[[[1]]]]: 4 levels and 4 + 1 + 4 = 9 bytes, one past each of the limits set below.
  const std::string four = Nested(4, "[", "1", "]");
  rapidjson::Document document;
  EXPECT_FALSE(ParseJson(four, DocumentKind::InitReply, &document));
  {
    platform::Player player;
    // The limits belong to the player and apply only while it lives. The 8-byte limit is set for
    // InitReply alone, so the same text as Config passes on size and is refused for its depth.
    auto& limits = player.Service<platform::DocumentLimits>();
    limits.maxDepth = 3;
    limits.SetMaxBytes(DocumentKind::InitReply, 8);
    const auto deep = ParseJson(four, DocumentKind::Config, &document);
    ASSERT_TRUE(deep);
    EXPECT_NE(deep->find("deeper than 3 levels"), std::string::npos) << *deep;
    const auto longer = ParseJson(four, DocumentKind::InitReply, &document);
    ASSERT_TRUE(longer);
    EXPECT_NE(longer->find("9 bytes, longer than the limit of 8 bytes (init reply)"), std::string::npos) << *longer;
  }
  EXPECT_FALSE(ParseJson(four, DocumentKind::InitReply, &document));  // the defaults again
}

TEST(BoundedJsonTest, TheWriterGivesTheCompactTextOfAnyValue) {
  // The output is compared byte for byte, so these texts must already be compact. The largest
  // unsigned 64-bit number is among them because it would lose digits if it passed through a
  // double.
  const char* texts[] = {
      R"({"a":[1,-2,3.5,"x\"y",true,false,null,{}],"b":{"c":[]},"d":18446744073709551615,"e":-9000000000})",
      R"([])",
      R"("中文")",
      R"([[[[{"k":[0]}]]]])",
  };
  for (const char* text : texts) {
    rapidjson::Document document;
    ASSERT_FALSE(ParseJson(text, DocumentKind::Record, &document)) << text;
    EXPECT_EQ(platform::JsonText(document), text);
  }
}

TEST(BoundedJsonTest, TheWriterWritesAValue200000DeepWithoutRecursion) {
  // Built by hand: the reader would refuse it.
  rapidjson::Document document;
  // The nodes live in the document's pool, so the document has to outlive the value built here.
  auto& allocator = document.GetAllocator();
  rapidjson::Value value(rapidjson::kArrayType);
  value.PushBack(7, allocator);
  // Wraps [7] from the inside out. Odd steps add an object and even ones an array, which gives
  // 100,000 of each with [7] counted, and an object outermost as the last step is 199,999.
  for (int i = 1; i < 200000; ++i) {
    rapidjson::Value outer(i % 2 ? rapidjson::kObjectType : rapidjson::kArrayType);
    if (outer.IsObject()) {
      outer.AddMember("k", value, allocator);
    } else {
      outer.PushBack(value, allocator);
    }
    // Adding a value to its parent and assigning it both move in rapidjson, so no step copies the
    // levels below.
    value = outer;
  }
  const std::string text = platform::JsonText(value);
  // Each object and array pair takes 8 bytes and the 7 one more: 800,001 in all.
  EXPECT_EQ(text.size(), 100000 * std::string(R"({"k":[]})").size() + 1);
  EXPECT_EQ(text.substr(0, 12), R"({"k":[{"k":[)");
  // 99,999 objects and 99,999 arrays open before the innermost object.
  EXPECT_EQ(text.find(R"({"k":[7]})"), 99999u * 5 + 99999u);
  EXPECT_EQ(text.substr(text.size() - 4), "]}]}");
}

}  // namespace
