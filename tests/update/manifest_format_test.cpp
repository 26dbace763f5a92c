// The manifest format: reader and writer, malformed texts, hostile paths.
#include "update/manifest_format.h"

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files/record_serializer.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "update/record_path.h"

namespace VardelEngine {
namespace {

// Copies the paths of the live entries in the order ForEach visits them. Comparing the result
// checks order, removal and duplicates at once.
std::vector<std::string> Paths(const ManifestMap& map) {
  std::vector<std::string> paths;
  map.ForEach([&paths](const ManifestEntry& e) { paths.emplace_back(e.p); });
  return paths;
}

TEST(ManifestFormatTest, ReadsByNameAndWritesInTheFormatOrder) {
  const std::string text =
      R"( [ {"s": 12, "x": {"deep": [1, {"p": "no"}]}, "p": "ab/hero.assetbundle", "m": "aa", "n": "hero", "f": 1},)"
      R"(   {"p": "data/\u4e2d\"q\".txt", "n": null, "f": "1", "s": 1.5},)"
      R"(   {"p": "ab/hero.assetbundle", "m": "bb", "a": "hero_alt", "f": 0, "s": "3"} ] )";
  ManifestMap map;
  std::string error;
  ASSERT_TRUE(ReadManifest(text, "test", &map, &error)) << error;
  EXPECT_EQ(Paths(map), (std::vector<std::string>{"ab/hero.assetbundle", "data/中\"q\".txt"}));
  const ManifestEntry* hero = map.Find("ab/hero.assetbundle");
  ASSERT_NE(hero, nullptr);
  // The later duplicate wins in the place of the first; other-kind members
  // read as 0 or empty (a size out of range refuses its record instead).
  EXPECT_EQ(hero->m, "bb");
  EXPECT_EQ(hero->a, "hero_alt");
  EXPECT_EQ(hero->n, "");
  EXPECT_EQ(hero->f, 0);
  EXPECT_EQ(hero->s, 0);
  const ManifestEntry* quoted = map.Find("data/中\"q\".txt");
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->f, 0);
  EXPECT_EQ(quoted->s, 0);

  // Members that were null or missing are written as null.
  EXPECT_EQ(WriteManifest(map), R"([{"n":null,"m":"bb","p":"ab/hero.assetbundle","a":"hero_alt","f":0,"s":0},)"
                                R"({"n":null,"m":null,"p":"data/中\"q\".txt","a":null,"f":0,"s":0}])");
  // The record serializer writes the same member order.
  UnpackAssetsData record{"hero", "bb", "ab/hero.assetbundle", "", 1, 7};
  EXPECT_EQ(platform::RecordSerializer::ToJson(record),
            R"({"n":"hero","m":"bb","p":"ab/hero.assetbundle","a":"","f":1,"s":7})");

  ManifestMap back;
  ASSERT_TRUE(ReadManifest(WriteManifest(map), "test", &back, &error));
  EXPECT_EQ(WriteManifest(back), WriteManifest(map));
}

// A null text member stays null through the maps and the records the cache
// manifest is written from; an empty one stays empty.
TEST(ManifestFormatTest, NullTextMembersAreWrittenBackAsNull) {
  const struct {
    const char* read;
    const char* written;
  } cases[] = {
      {R"({"p":"ab/a"})", R"({"n":null,"m":null,"p":"ab/a","a":null,"f":0,"s":0})"},
      {R"({"n":null,"m":"x","p":"ab/a","a":null,"f":1,"s":2})",
       R"({"n":null,"m":"x","p":"ab/a","a":null,"f":1,"s":2})"},
      {R"({"n":"","m":"","p":"ab/a","a":"","f":1,"s":2})", R"({"n":"","m":"","p":"ab/a","a":"","f":1,"s":2})"},
      {R"({"n":"\u0041","m":7,"p":"ab/a","a":["x"]})", R"({"n":"A","m":null,"p":"ab/a","a":null,"f":0,"s":0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    ManifestMap read;
    std::string error;
    ASSERT_TRUE(ReadManifest(std::string("[") + c.read + "]", "test", &read, &error)) << error;
    const std::string expected = std::string("[") + c.written + "]";
    EXPECT_EQ(WriteManifest(read), expected);
    // As a download records it: a record copied from the list, set in the cache map.
    ManifestMap cache;
    cache.Set(*ManifestMap::ToRecord(*read.Find("ab/a")));
    EXPECT_EQ(WriteManifest(cache), expected);
    ManifestMap again;
    for (const UnpackAssetsData& record : read.Records()) again.Set(record);
    EXPECT_EQ(WriteManifest(again), expected);
  }
  // A record made in code has texts, empty or not.
  ManifestMap made;
  made.Set(UnpackAssetsData{"", "m", "ab/b", "", 1, 1});
  EXPECT_EQ(WriteManifest(made), R"([{"n":"","m":"m","p":"ab/b","a":"","f":1,"s":1}])");
}

TEST(ManifestFormatTest, TextsThatAreNotManifestsAreRefused) {
  // Besides wrong shapes these cover a cut-off array, text or a bracket after the end, a trailing
  // comma and bytes that are not UTF-8.
  for (const std::string text : {"", "{}", "[1]", "[{\"p\":\"a\"}", "[{\"p\":\"a\"}] [", "[{\"p\":\"a\"}]]", "nul",
                                 "[{\"p\":\"a\",}]", "\xff\xfe[]"}) {
    SCOPED_TRACE(text);
    ManifestMap map;
    // An entry from before the read shows that a refused text leaves the map empty, not with its
    // old content.
    map.Set(UnpackAssetsData{"", "", "old", "", 0, 0});
    std::string error;
    EXPECT_FALSE(ReadManifest(text, "test", &map, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(map.Empty());
  }
  test_support::ScopedLogCapture capture;
  EXPECT_FALSE(ParseAssetsUpdateFileJson("{}").has_value());
  EXPECT_TRUE(capture.Contains("ParseAssetsUpdateFileJson(解析文件失败)--->"));
  // An empty array is a valid manifest without records, which callers can tell from the nullopt of
  // a failed parse.
  EXPECT_TRUE(ParseAssetsUpdateFileJson("[]").has_value());
}

// A record's path comes from the server: only clean relative paths pass, the
// rest of the manifest is kept.
TEST(ManifestFormatTest, HostilePathsAreSkippedWithAnErrorLine) {
  // The sample with a NUL needs its length given. Built from the literal alone it would end at the
  // NUL and become "a", which is an accepted path.
  const std::vector<std::string> hostile = {
      "",          "/etc/passwd", "../x",       "a/../../x",     "a/..", "..",
      ".",         "./a",         "a/./b",      "a//b",          "a/",   "a\\b",
      "..\\..\\x", "C:x",         "c:/windows", "http://evil/x", "a\nb", std::string("a\0b", 3),
      "a\x7f",     "a\tb",        "\x1b[31m",
  };
  for (const std::string& p : hostile) {
    SCOPED_TRACE(PrintablePath(p));
    EXPECT_TRUE(UnsafeRecordPathReason(p).has_value());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(p.data(), static_cast<rapidjson::SizeType>(p.size()));
    const std::string text = std::string("[{\"p\":\"ok/one\"},{\"p\":") + buffer.GetString() + "},{\"p\":\"ok/two\"}]";
    test_support::ScopedLogCapture capture;
    ManifestMap map;
    std::string error;
    // One bad record does not fail the read. The second argument comes back as the start of the
    // log line checked below.
    ASSERT_TRUE(ReadManifest(text, "ParseAssetsUpdateFileJson", &map, &error)) << error;
    EXPECT_EQ(Paths(map), (std::vector<std::string>{"ok/one", "ok/two"}));
    EXPECT_TRUE(capture.Contains("ParseAssetsUpdateFileJson--->>record skipped"));
  }
  // Dots are refused just as a whole part "." or "..", so "a..b", "c." and "...x" pass, as do
  // spaces and Chinese characters.
  for (const std::string p : {"a", "ab/hero.assetbundle", "data/中文/x y.png.bytes", "a..b/c.", ".hidden/x", "...x"}) {
    EXPECT_FALSE(UnsafeRecordPathReason(p).has_value()) << p;
  }
}

TEST(ManifestMapTest, RemovedEntriesComeBackInPlace) {
  ManifestMap map;
  for (const char* p : {"a", "b", "c"}) map.Set(UnpackAssetsData{p, "1", p, "", 1, 1});
  EXPECT_TRUE(map.Remove("b"));
  EXPECT_FALSE(map.Remove("b"));
  EXPECT_EQ(map.Find("b"), nullptr);
  EXPECT_EQ(Paths(map), (std::vector<std::string>{"a", "c"}));
  // Setting a removed key again takes its old place between a and c instead of going to the end.
  map.Set(UnpackAssetsData{"b", "2", "b", "", 1, 1});
  EXPECT_EQ(Paths(map), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(map.Count(), 3u);
  EXPECT_EQ(map.Find("b")->m, "2");

  ManifestMap other;
  other.Set(UnpackAssetsData{"d", "1", "d", "", 1, 1});
  other.Set(UnpackAssetsData{"a", "9", "a", "", 1, 1});
  // A key already in the map keeps its place and takes the incoming record, so a gets m "9". A new
  // key goes to the end, although other lists d before a.
  map.Merge(std::move(other));
  EXPECT_EQ(Paths(map), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(map.Find("a")->m, "9");
}

// Merging into an empty map hands the whole source over; the source is left
// empty and usable, not with a stale count.
TEST(ManifestMapTest, MergeIntoAnEmptyMapLeavesTheSourceEmpty) {
  ManifestMap source;
  for (const char* p : {"x", "y"}) source.Set(UnpackAssetsData{p, "1", p, "", 1, 1});
  ManifestMap map;
  map.Merge(std::move(source));
  EXPECT_EQ(Paths(map), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(source.Count(), 0u);  // NOLINT(bugprone-use-after-move): Merge leaves it empty
  EXPECT_EQ(source.Find("x"), nullptr);
  source.Set(UnpackAssetsData{"z", "1", "z", "", 1, 1});
  EXPECT_EQ(Paths(source), (std::vector<std::string>{"z"}));
}

// Against a plain model: growth through many rehashes, keys set again,
// removed and revived, looked up one at a time and in batches of every size.
TEST(ManifestMapTest, AgreesWithAPlainModelThroughGrowth) {
  ManifestMap map;
  std::vector<std::string> order;  // first-set order of the keys: a removed key keeps its place
  std::set<std::string> seen;
  std::map<std::string, std::string> live;  // key -> m of the live entries
  const auto key = [](int i) { return "ab/heroes/hero_" + std::to_string(i) + ".assetbundle"; };
  for (int i = 0; i < 20000; ++i) {
    // With i = 6 key 3 is set a second time. With i = 13 key 6 is set for the first time, as i = 6
    // passed it over.
    const std::string p = key(i % 7 == 6 ? i / 2 : i);  // some keys come again
    const std::string m = std::to_string(i);
    if (seen.insert(p).second) order.push_back(p);
    map.Set(UnpackAssetsData{p, m, p, "", 1, i});
    live[p] = m;
    // The removals also hit absent keys: i = 9 asks for key 6, which isn't set until i = 13, so
    // both sides report false. Key 31 is set at 31, removed at 34 and revived at 62.
    if (i % 5 == 4) {
      const std::string gone = key(i - 3);
      EXPECT_EQ(map.Remove(gone), live.erase(gone) == 1) << gone;
    }
  }
  EXPECT_EQ(map.Count(), live.size());
  // Slots include the places of removed keys, so this is the number of distinct keys ever set and
  // not Count().
  EXPECT_EQ(map.SlotCount(), order.size());
  std::vector<std::string> expected;
  for (const std::string& p : order) {
    if (live.count(p)) expected.push_back(p);
  }
  EXPECT_EQ(Paths(map), expected);

  std::vector<std::string> probes(order.begin(), order.end());
  for (int i = 20000; i < 20100; ++i) probes.push_back(key(i));  // never set
  // Each batch size walks the same probes, and the last batch may be shorter than the rest. The
  // views in keys point into probes, which must not change meanwhile.
  for (std::size_t batch = 1; batch <= ManifestMap::kBatch; ++batch) {
    for (std::size_t at = 0; at < probes.size(); at += batch) {
      const std::size_t count = std::min(batch, probes.size() - at);
      std::string_view keys[ManifestMap::kBatch];
      const ManifestEntry* found[ManifestMap::kBatch];
      std::size_t slots[ManifestMap::kBatch];
      for (std::size_t i = 0; i < count; ++i) keys[i] = probes[at + i];
      map.FindBatch(keys, count, found, slots);
      for (std::size_t i = 0; i < count; ++i) {
        const auto model = live.find(probes[at + i]);
        std::size_t slot = 0;
        const ManifestEntry* one = map.Find(keys[i], &slot);
        // Pointers are compared, so a batch lookup has to return the very entry that Find returns,
        // or null where Find does.
        ASSERT_EQ(found[i], one) << keys[i];
        ASSERT_EQ(one != nullptr, model != live.end()) << keys[i];
        if (!one) continue;
        EXPECT_EQ(one->m, model->second);
        EXPECT_EQ(slots[i], slot);
        EXPECT_EQ(order[slot], probes[at + i]);  // the slot is the key's first place
      }
    }
  }
}

}  // namespace
}  // namespace VardelEngine
