// Another app on the phone leaves something where a file or folder of the
// player's data folder belongs: a link to a file or folder outside, a FIFO,
// a folder. Every file the player writes in a real start (a content update
// from the loopback server, a package download; the console log and the
// key-value store with them) is enumerated from a first run, then each is
// replaced by each stranger before a fresh start. The start completes as
// it would have, nothing outside the data folder changes, and what the
// player wrote is its own real file; a folder link is replaced by a folder,
// so the next start finds its files and downloads nothing again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/channel_agent.h"
#include "content_pipeline/content_pipeline.h"
#include "dev_server/dev_server.h"
#include "platform/files/player_prefs.h"
#include "platform/system/console_log.h"
#include "reliability/support/flow_session.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "ui/main_comm_tip_data.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVersion = "1.0.0.2026122401";
constexpr const char* kSecret = "outside bytes, never to change";
const std::string kApk = std::string(30000, 'P');

const std::map<std::string, std::string> kContent = {
    {"ab/one.bin", std::string(5000, '1')}, {"ab/two.bin", "two"}, {"data/three.txt", "three"}};

std::string ContentReply() {
  return std::string(R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)") +
         R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":")" + kVersion + R"("}}})";
}

std::string PackageReply() {
  return R"({"param_list":{"update_url":"${CONTENT_URL}","switch_list":{"update_package":true}},)"
         R"("version_info":{"package_info":{"version":"1.0.4","url":"${CONTENT_URL}mirv.apk","size":)" +
         std::to_string(kApk.size()) + R"(,"msg":"有新版本"}}})";
}

// Every entry below `folder`, links not followed: files with their bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    entries[name] = entry.is_symlink()        ? "link to " + fs::read_symlink(entry.path()).string()
                    : entry.is_regular_file() ? test_support::ReadFile(entry.path().string())
                    : entry.is_directory()    ? "folder"
                                              : "other";
  }
  return entries;
}

enum class Stranger { LinkToFile, Fifo, Folder, LinkToFolder };

const char* StrangerName(Stranger stranger) {
  switch (stranger) {
    case Stranger::LinkToFile:
      return "a link to an outside file";
    case Stranger::Fifo:
      return "a FIFO";
    case Stranger::Folder:
      return "a folder";
    case Stranger::LinkToFolder:
      return "a link to an outside folder";
  }
  return "?";
}

// One kind of start: what it asks of the server and when it is complete.
struct StartKind {
  const char* name;
  std::string reply;
  std::function<bool(reliability_test::FlowSession&, const std::string& data)> run;
};

bool RunContentStart(reliability_test::FlowSession& session, const std::string&) {
  return session.RunUntil([&session] { return session.finishes() > 0 || !session.Dialogs().empty(); }) &&
         session.finishes() == 1;
}

// The offer's download button, the network warning's "Sure" if it comes,
// then the panel's download to its end.
bool RunPackageStart(reliability_test::FlowSession& session, const std::string& data) {
  const std::string apk = data + "/mirv-104.apk";
  const auto complete = [&apk] {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(apk, ec)) && fs::file_size(apk, ec) == kApk.size();
  };
  if (!session.RunUntil([&session] { return !session.Dialogs().empty(); })) return false;
  session.Dialogs().back()->MClick();
  for (int answered = 0; answered < 3 && !complete(); ++answered) {
    // The answered dialog goes at the end of its frame.
    if (!session.RunUntil([&] { return complete() || session.Dialogs().empty(); })) return false;
    if (!session.RunUntil([&] { return complete() || !session.Dialogs().empty(); })) return false;
    if (!complete()) session.Dialogs().back()->RClick();
  }
  return complete() && test_support::ReadFile(apk) == kApk;
}

class DataFolderStrangersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new test_support::TempFolder("data-strangers");
    for (const auto& [p, bytes] : kContent) {
      fs::create_directories(fs::path(Root() + "/content/" + p).parent_path());
      test_support::WriteFile(Root() + "/content/" + p, bytes);
    }
    content_pipeline::Options options;
    options.contentFolder = Root() + "/content";
    options.version = kVersion;
    options.packageVersion = "1.0.0.2026122400";
    options.serverOut = Root() + "/server";
    options.packageOut = Root() + "/package";
    options.packagePrefixes = {"none/"};
    std::string error;
    ASSERT_TRUE(content_pipeline::Build(options, nullptr, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static std::string Root() { return root_->path(); }

  // One start on `data` as the player makes it: the console log in the data
  // folder, the flow, and the key-value store saved by what runs after it.
  static bool Start(const StartKind& kind, dev_server::DevServer& server, const std::string& data) {
    fs::create_directories(data);
    server.SetInitReply(kind.reply);
    bool done = false;
    {
      reliability_test::FlowSession session(
          {.data = data, .package = Root() + "/package", .resources = VARDEL_RESOURCES_DIR});
      // Once the data folder is known, as the player opens it.
      platform::Debug::SetLogFile(data + "/console.log");
      if (session.RunLocalPhase()) {
        Zad::ChannelAgent::mPcInitUrl = server.InitUrl();
        session.StartUpdate();
        done = kind.run(session, data);
        platform::PlayerPrefs::SetString("last_start", kind.name);
        platform::PlayerPrefs::Save();
        platform::PlayerPrefs::Reload();
      }
    }
    platform::Debug::SetStderrSink();
    return done;
  }

  // Puts `stranger` at `data` + "/" + `name`; its outside part (a file or a
  // folder holding files of the same names as ours) goes below `outside`.
  static void Plant(Stranger stranger, const std::string& data, const std::string& name, const std::string& outside,
                    const std::vector<std::string>& filesBelow) {
    const std::string path = data + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    switch (stranger) {
      case Stranger::LinkToFile:
        test_support::WriteFile(outside + "/secret", kSecret);
        fs::create_symlink(outside + "/secret", path);
        break;
      case Stranger::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        break;
      case Stranger::Folder:
        fs::create_directories(path + "/inside");
        test_support::WriteFile(path + "/inside/x", "x");
        break;
      case Stranger::LinkToFolder:
        fs::create_directories(outside + "/folder");
        for (const std::string& file : filesBelow) {
          const fs::path copy = fs::path(outside) / "folder" / file;
          fs::create_directories(copy.parent_path());
          test_support::WriteFile(copy.string(), kSecret);
        }
        fs::create_directory_symlink(outside + "/folder", path);
        break;
    }
  }

  static inline test_support::TempFolder* root_ = nullptr;
};

TEST_F(DataFolderStrangersTest, EveryFileAndFolderThePlayerWritesIsItsOwnWhateverStoodThere) {
  dev_server::DevServer server({.contentRoot = Root() + "/server", .initReply = ContentReply()});
  server.content().Put("/mirv.apk", kApk);
  const StartKind kinds[] = {{"content update", ContentReply(), RunContentStart},
                             {"package download", PackageReply(), RunPackageStart}};
  for (const StartKind& kind : kinds) {
    // What a start on a fresh device writes.
    std::vector<std::string> files;
    std::set<std::string> folders;
    {
      test_support::TempFolder dry("data-strangers");
      const bool started = Start(kind, server, dry.path() + "/data");
      const std::string log = test_support::ReadFile(dry.path() + "/data/console.log");
      ASSERT_TRUE(started) << kind.name << ", the end of its log:\n"
                           << log.substr(log.size() - std::min<std::size_t>(log.size(), 3000));
      for (const auto& [name, bytes] : Contents(dry.path() + "/data")) {
        if (bytes == "folder") {
          folders.insert(name);
        } else {
          files.push_back(name);
        }
      }
    }
    const std::set<std::string> written(files.begin(), files.end());
    for (const char* expected : {"console.log", "playerprefs.json"}) {
      EXPECT_TRUE(written.count(expected)) << kind.name << " did not write " << expected;
    }
    if (std::string(kind.name) == "content update") {
      for (const char* expected : {"version.txt", "unpackCache.json", "unpackCache.json.journal", "unpackServer.json",
                                   "cache/ab/one.bin", "cache/ab/two.bin", "cache/data/three.txt"}) {
        EXPECT_TRUE(written.count(expected)) << "a content update did not write " << expected;
      }
      // Downloads are counted where the second start below expects none.
      EXPECT_GT(server.content().Hits("/ab/one.bin"), 0);
    } else {
      EXPECT_TRUE(written.count("mirv-104.apk")) << "the package download did not write its package";
    }

    const auto check = [&](Stranger stranger, const std::string& name, const std::vector<std::string>& below) {
      SCOPED_TRACE(std::string(kind.name) + ": " + StrangerName(stranger) + " at " + name);
      // A start that blocks shows here which one it was.
      std::fprintf(stderr, "%s: %s at %s\n", kind.name, StrangerName(stranger), name.c_str());
      test_support::TempFolder root("data-strangers");
      const std::string data = root.path() + "/data";
      const std::string outside = root.path() + "/outside";
      fs::create_directories(outside);
      Plant(stranger, data, name, outside, below);
      const std::map<std::string, std::string> before = Contents(outside);
      EXPECT_TRUE(Start(kind, server, data));
      EXPECT_EQ(Contents(outside), before);
      const fs::path planted = fs::path(data) / name;
      const fs::file_status left = fs::symlink_status(planted);
      EXPECT_TRUE(stranger == Stranger::LinkToFolder ? fs::is_directory(left) : fs::is_regular_file(left));
      if (stranger != Stranger::LinkToFolder) return;
      // The folder's files were written into it, so the next start finds them.
      std::map<std::string, int> hits;
      for (const auto& [p, bytes] : kContent) hits[p] = server.content().Hits(std::string("/").append(p));
      EXPECT_TRUE(Start(kind, server, data));
      for (const std::string& file : below) EXPECT_TRUE(fs::is_regular_file(planted / file)) << file;
      for (const auto& [p, count] : hits) {
        EXPECT_EQ(server.content().Hits(std::string("/").append(p)), count) << p << " downloaded again";
      }
      EXPECT_EQ(Contents(outside), before);
    };
    for (const std::string& file : files) {
      for (const Stranger stranger : {Stranger::LinkToFile, Stranger::Fifo, Stranger::Folder})
        check(stranger, file, {});
    }
    for (const std::string& folder : folders) {
      std::vector<std::string> below;
      for (const std::string& file : files) {
        if (file.starts_with(folder + "/")) below.push_back(file.substr(folder.size() + 1));
      }
      check(Stranger::LinkToFolder, folder, below);
    }
  }
}

}  // namespace
