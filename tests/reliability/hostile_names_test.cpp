// Names a hostile server or manifest may send, thrown at the path helpers,
// the download cache and the content update's list: whatever is refused or
// accepted, nothing may appear outside the data folder. The file system
// around the data folder is listed before and after to prove it.
#include <gtest/gtest.h>
#include <simdjson.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bridge/channel_agent.h"
#include "content_pipeline/content_pipeline.h"
#include "dev_server/dev_server.h"
#include "loader/download_cache.h"
#include "platform/system/console_log.h"
#include "reliability/support/flow_session.h"
#include "support/file_bytes.h"
#include "util/file_helper.h"
#include "util/safe_path.h"

namespace VardelEngine {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> HostileNames() {
  using namespace std::string_literals;
  std::vector<std::string> names = {
      // Parent segments, in every place and spelling a join could collapse.
      "..",
      "../x",
      "../../x",
      "../../../../../../../../tmp/x",
      "ab/../../x",
      "ab/../x",
      "ab/..",
      "./../x",
      "a/./../../x",
      "ab//../../x",
      "ab/.../x",
      "...",
      "..../x",
      // Absolute and rooted.
      "/x",
      "//x",
      "///etc/passwd",
      "/tmp/x",
      "/proc/self/fd/1",
      // Backslashes and drive letters.
      "..\\x",
      "ab\\..\\..\\x",
      "\\x",
      "\\\\server\\share\\x",
      "C:x",
      "C:\\x",
      "c:/x",
      "Z:/../x",
      "ab/C:x",
      // Schemes and hosts.
      "http://evil/x",
      "file:///etc/x",
      "http:/host/x",
      "ab/http:/x",
      // NUL and control characters.
      "ab\0../../x"s,
      "\0"s,
      "x\0"s,
      "ab/\n../x",
      "ab\r",
      "ab/\t/x",
      "\x1b[2J",
      "\x7f",
      "ab/\x01x",
      // Percent-encoded dots and slashes (taken literally).
      "%2e%2e/x",
      "%2E%2E%2Fx",
      "..%2fx",
      "%2e%2e%5cx",
      "ab/%2e%2e/%2e%2e/x",
      "%252e%252e/x",
      "%00x",
      // Unicode look-alikes of dots and slashes.
      "\xEF\xBC\x8E\xEF\xBC\x8E/x",     // fullwidth full stops
      "\xE2\x80\xA5/x",                 // two dot leader
      "ab\xE2\x88\x95..\xE2\x88\x95x",  // division slashes
      "ab\xEF\xBC\x8F..\xEF\xBC\x8Fx",  // fullwidth solidus
      "\xC0\xAE\xC0\xAE/x",             // overlong dots
      "\xE2\x80\xAEtxt.exe",            // right-to-left override
      // Empty and odd.
      "",
      "/",
      ".",
      "./",
      "ab/",
      "ab/.",
      " ",
      "ab/ ",
      "~/x",
      "~root/x",
      "$HOME/x",
      "*",
      "ab/*/x",
  };
  names.push_back(std::string(300, 'a'));  // one segment over NAME_MAX
  names.push_back(std::string(255, 'b'));  // exactly NAME_MAX
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "d/";  // past PATH_MAX
  names.push_back(deep + "x");
  std::string deepUp;
  for (int i = 0; i < 40; ++i) deepUp += "d/";
  for (int i = 0; i < 41; ++i) deepUp += "../";
  names.push_back(deepUp + "x");
  return names;
}

// Every path below `root` except those inside `inside`.
std::set<std::string> ListAround(const fs::path& root, const fs::path& inside) {
  std::set<std::string> seen;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    auto [end, _] = std::mismatch(inside.begin(), inside.end(), p.begin(), p.end());
    if (end == inside.end()) {
      it.disable_recursion_pending();
      continue;
    }
    seen.insert(p.string());
  }
  return seen;
}

class HostileNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vardel-hostile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // root/outer/data/cache is the cache; root and outer hold decoys.
    data_ = root_ / "outer" / "data";
    fs::create_directories(data_ / "cache");
    fs::create_directories(root_ / "sibling");
    for (const fs::path& decoy : {root_ / "x", root_ / "outer" / "x", root_ / "sibling" / "x"}) {
      FILE* f = std::fopen(decoy.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    }
    platform::Debug::SetQuiet(true);
  }
  void TearDown() override {
    platform::Debug::SetQuiet(false);
    fs::remove_all(root_);
  }

  fs::path root_;
  fs::path data_;
};

TEST_F(HostileNamesTest, SafeJoinNeverLeavesItsFolder) {
  ASSERT_GE(HostileNames().size(), 60u);
  const fs::path folder = data_ / "cache";
  for (const std::string& name : HostileNames()) {
    auto joined = SafeJoinPath(folder.string(), name);
    if (!joined) continue;
    const fs::path normal = fs::path(*joined).lexically_normal();
    auto [end, _] = std::mismatch(folder.begin(), folder.end(), normal.begin(), normal.end());
    EXPECT_TRUE(end == folder.end()) << "escaped: " << name << " -> " << *joined;
    EXPECT_EQ(joined->find('\0'), std::string::npos) << name;
  }
}

TEST_F(HostileNamesTest, TheDownloadCacheWritesNothingOutsideTheDataFolder) {
  const auto before = ListAround(root_, data_);
  DownloadCache cache;
  cache.SetSavePath((data_ / "cache").string());
  const std::string server = "http://127.0.0.1:9/and/";
  cache.SetServerPath(server, "http://127.0.0.1:9/and2/");
  const std::vector<std::uint8_t> bytes = {'b', 'a', 'd'};
  std::vector<std::string> urls;
  for (const std::string& name : HostileNames()) {
    urls.insert(urls.end(), {server + name, server + name + "?3f", "http://127.0.0.1:9/and2/" + name, name});
  }
  for (const std::string& url : urls) {
    cache.SaveFile(url, bytes);
    cache.IsCached(url);
  }
  EXPECT_EQ(ListAround(root_, data_), before);
  // The harmless names did land: the check above is not vacuous.
  EXPECT_TRUE(fs::exists(data_ / "cache" / "%2e%2e" / "x"));
  for (const std::string& url : urls) cache.RemoveFile(url);
  EXPECT_EQ(ListAround(root_, data_), before);
  // What was written stays inside the cache folder, as regular files and folders.
  for (const auto& entry : fs::recursive_directory_iterator(data_)) {
    EXPECT_FALSE(entry.is_symlink()) << entry.path();
    const fs::path normal = entry.path().lexically_normal();
    const fs::path cacheFolder = data_ / "cache";
    auto [end, _] = std::mismatch(cacheFolder.begin(), cacheFolder.end(), normal.begin(), normal.end());
    EXPECT_TRUE(end == cacheFolder.end()) << entry.path();
  }
}

// `text` as a JSON string, control characters and NUL escaped.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

TEST_F(HostileNamesTest, AnUpdateListOfHostileNamesWritesNothingOutsideTheDataFolder) {
  // A package one content version behind the server; the server's update
  // list names one good file and one hostile name, and every address it is
  // asked for answers the hostile record's bytes.
  content_pipeline::Options options;
  options.contentFolder = (root_ / "content").string();
  fs::create_directories(root_ / "content" / "ab");
  test_support::WriteFile((root_ / "content" / "ab" / "good.bin").string(), "good");
  options.version = "1.0.0.1";
  options.packageVersion = "1.0.0.0";
  options.serverOut = (root_ / "server").string();
  options.packageOut = (root_ / "package").string();
  options.packagePrefixes = {"none/"};
  std::string error;
  ASSERT_TRUE(content_pipeline::Build(options, nullptr, &error)) << error;
  const std::string list = (root_ / "server" / "unpackServer.json").string();
  ASSERT_TRUE(fs::exists(list));
  dev_server::DevServer server({.contentRoot = options.serverOut,
                                .initReply = R"({"param_list":{"update_url":"${CONTENT_URL}",)"
                                             R"("update_url2":"${CONTENT_URL2}","switch_list":)"
                                             R"({"update_assets":true}},"version_info":{"assets_info":)"
                                             R"({"version":"1.0.0.2"}}})"});
  const std::string bad = "bad";
  for (dev_server::ContentServer* content : {&server.content(), &server.content2()}) {
    content->HandleOther(
        [&bad](const httplib::Request&, httplib::Response& res) { res.set_content(bad, "text/plain"); });
  }
  const std::string good =
      R"({"n":"good","m":")" + FileHelper::GetMD5HashHex("good") + R"(","p":"ab/good.bin","a":"","f":1,"s":4})";
  const auto before = ListAround(root_, data_);
  int index = 0;
  for (const std::string& name : HostileNames()) {
    SCOPED_TRACE(PrintablePath(name));
    test_support::WriteFile(list, "[" + good + R"(,{"n":"h","m":")" + FileHelper::GetMD5HashHex(bad) + R"(","p":)" +
                                      JsonString(name) + R"(,"a":"","f":1,"s":3}])");
    // A fresh device per name, inside the data folder.
    const std::string data = (data_ / std::to_string(index++)).string();
    reliability_test::FlowSession session(
        {.data = data, .package = options.packageOut, .resources = VARDEL_RESOURCES_DIR});
    ASSERT_TRUE(session.RunLocalPhase());
    Zad::ChannelAgent::mPcInitUrl = server.InitUrl();
    session.StartUpdate();
    ASSERT_TRUE(session.RunUntil([&session] { return session.finishes() > 0 || !session.Dialogs().empty(); }));
    EXPECT_EQ(ListAround(root_, data_), before);
    // The update did run: the good file arrived, unless the name made the
    // list not JSON at all (bytes that are not UTF-8), which refuses it whole.
    if (simdjson::validate_utf8(name.data(), name.size())) {
      EXPECT_EQ(test_support::ReadFile(data + "/cache/ab/good.bin"), "good");
    } else {
      EXPECT_FALSE(session.Dialogs().empty());
    }
  }
}

}  // namespace
}  // namespace VardelEngine
