#include "platform/files/player_prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

TEST(KeyValueStore, RoundTripThroughTheFile) {
  test_support::TempFolder folder;
  const std::string path = folder.path() + "/prefs.json";
  {
    KeyValueStore store(path);
    ASSERT_TRUE(store.Load());
    store.SetInt("runs", 3);
    store.SetFloat("volume", 0.25f);
    // Non-ASCII text, quotes and a line break would expose faulty escaping or encoding in the
    // file.
    store.SetString("name", "玩家 \"one\"\n");
    store.SetInt("gone", 1);
    store.DeleteKey("gone");
    ASSERT_TRUE(store.Save());
  }
  KeyValueStore again(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetInt("runs"), 3);
  EXPECT_FLOAT_EQ(again.GetFloat("volume"), 0.25f);
  EXPECT_EQ(again.GetString("name"), "玩家 \"one\"\n");
  EXPECT_FALSE(again.HasKey("gone"));
  // A key of another kind answers the default.
  EXPECT_EQ(again.GetInt("name", -1), -1);
  EXPECT_EQ(again.GetString("missing", "d"), "d");
}

TEST(KeyValueStore, CorruptFileIsReportedSetAsideAndReplaced) {
  const std::string deep = "{\"s\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::string endless(150000, '{');
  const std::string corrupt[] = {"{not json", "[1,2]", "{\"i\":{\"a\":\"text\"}}", "{\"s\":7}", "", deep, endless};
  for (const std::string& text : corrupt) {
    SCOPED_TRACE(text.substr(0, 20));
    test_support::TempFolder folder;
    const std::string path = folder.path() + "/prefs.json";
    std::ofstream(path) << text;
    test_support::ScopedLogCapture log;
    KeyValueStore store(path);
    EXPECT_FALSE(store.Load());
    EXPECT_EQ(log.Count("corrupt"), 1u);
    EXPECT_TRUE(std::filesystem::exists(path + ".corrupt"));
    store.SetInt("fresh", 1);
    ASSERT_TRUE(store.Save());
    KeyValueStore reread(path);
    EXPECT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetInt("fresh"), 1);
  }
}

TEST(KeyValueStore, UnwritableFolderIsALoggedFailure) {
  test_support::TempFolder folder;
  // A regular file stands where the folder should be, so saving fails whatever permissions the
  // test runs with.
  const std::string blocker = folder.path() + "/file";
  std::ofstream(blocker) << "x";
  test_support::ScopedLogCapture log;
  KeyValueStore store(blocker + "/prefs.json");
  store.SetInt("a", 1);
  EXPECT_FALSE(store.Save());
  EXPECT_TRUE(log.Contains("not saved"));
}

}  // namespace
}  // namespace platform
