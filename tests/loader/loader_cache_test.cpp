// The loader's download cache and bad server answers, against a real
// loopback content server and real folders.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content_crypt/content_crypt.h"
#include "loader/loaded_value.h"
#include "loader/loader.h"
#include "loader/support/fixtures.h"
#include "loader/support/loader_fixture.h"
#include "platform/bundle/text_asset.h"
#include "platform/http/http_client.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "support/raw_http_server.h"

namespace VardelEngine {
namespace {

using loader_test::Call;
using loader_test::FileBytes;
namespace fs = std::filesystem;

// Each test places its answers on the server, queues requests built by Saved and lets RunUntil
// turn frames until the callbacks have filled a vector of Call. It then compares the delivered
// values, the log lines, the server's hit counts and the files under the cache folder. The prefix
// set in the constructor ties these together: it starts the request URLs and is also the server
// path given to the loader, so what follows it names the cache file. Answers have to be in place
// before frames run, and a log capture has to exist before the line it looks for is written.
class LoaderCacheTest : public loader_test::LoaderFixture {
 protected:
  LoaderCacheTest() {
    prefix_ = server_.Url("/and/");
    // With this prefix registered, a request for "/and/ab/c.assetbundle" is stored as
    // "/ab/c.assetbundle" below the cache folder.
    loader().SetServerPath(prefix_, "");
  }
  // The category shows which queue took the request: it stays 5 for the local queue and becomes
  // ~5, that is -6, for the network queue.
  std::shared_ptr<LoadInfo> Saved(const std::string& path, WWWEnum type, std::vector<Call>& calls, int category = 5) {
    auto info = Request(prefix_ + path, type, calls, category);
    info->IsSaveFile = true;
    return info;
  }
  std::string prefix_;
};

TEST_F(LoaderCacheTest, SecondLoadComesFromTheCacheFileInTheLocalQueue) {
  const auto bundle = loader_test::Scrambled(loader_test::TextBundle("c", {{"first", "cached"}}));
  server_.Put("/and/ab/c.assetbundle", bundle);
  std::vector<Call> calls;
  loader().Load(Saved("ab/c.assetbundle", WWWEnum::MAIN_ASSET, calls));
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
  ASSERT_TRUE(LoadedValue::As<platform::TextAsset>(calls[0].value));
  // Stored as downloaded: still scrambled.
  const auto stored = FileBytes(cache_ + "/ab/c.assetbundle");
  EXPECT_EQ(stored, bundle);

  // The checks up to the category run before any frame, so they show what Load itself does to the
  // request: it points the URL at the file and clears the save flag, since there is nothing left
  // to store.
  auto again = Saved("ab/c.assetbundle", WWWEnum::MAIN_ASSET, calls);
  loader().Load(again);
  EXPECT_EQ(again->Url, "file:///" + cache_ + "/ab/c.assetbundle");
  EXPECT_FALSE(again->IsSaveFile);
  EXPECT_EQ(again->Category, 5);
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(LoadedValue::As<platform::TextAsset>(calls[1].value)->text(), "cached");
  // One hit after two loads proves that the second answer came from disk.
  EXPECT_EQ(server_.Hits("/and/ab/c.assetbundle"), 1);

  // A versioned URL never takes the shortcut: the stored name has no query.
  auto versioned = Saved("ab/c.assetbundle?3f", WWWEnum::MAIN_ASSET, calls);
  loader().Load(versioned);
  EXPECT_EQ(versioned->Category, ~5);
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 3; }));
  // The server counts by path without the query, so the versioned request raises the same counter
  // from 1 to 2.
  EXPECT_EQ(server_.Hits("/and/ab/c.assetbundle"), 2);
}

TEST_F(LoaderCacheTest, ManagedSavedResultsAreKeyedByTheirCacheFileUrl) {
  server_.Put("/and/t/a.txt", "text");
  std::vector<Call> calls;
  auto info = Saved("t/a.txt?9", WWWEnum::TEXT, calls);
  info->ManageTag = "tag";
  loader().Load(info);
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
  // The value came from the network under "t/a.txt?9", yet its key is the file URL, which has lost
  // the query.
  EXPECT_TRUE(loader().ManageDict().contains("file:///" + cache_ + "/t/a.txt"));
  // The cache file's URL is now answered from memory.
  const std::any managed = loader().Load(Request("file:///" + cache_ + "/t/a.txt", WWWEnum::TEXT, calls));
  // Compares the pointers, not the text: memory hands out the very object that the first callback
  // received.
  EXPECT_EQ(LoadedValue::Text(managed), LoadedValue::Text(calls[0].value));
}

TEST_F(LoaderCacheTest, UrlsThatWouldLeaveTheCacheFolderAreNotWrittenButStillLoad) {
  // Named after this test's own folder: the folder two levels up is shared.
  const std::string name = fs::path(temp_.path()).filename().string() + "-x";
  // The two bodies tell the paths apart: "outside" can only arrive if the server resolved the dots
  // up to its root.
  server_.Put("/" + name, "outside");
  server_.Put("/and/ab/" + name, "inside");
  std::vector<Call> calls;
  test_support::ScopedLogCapture capture;
  // The client collapses nothing here: "/and/../../x" reaches the server as /x.
  loader().Load(Saved("../../" + name, WWWEnum::TEXT, calls));
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
  EXPECT_EQ(*LoadedValue::Text(calls[0].value), "outside");
  EXPECT_TRUE(capture.Contains("!!! SaveFile refused"));
  // Two levels above the cache folder is where "../../" would have put the file. The missing cache
  // folder below shows that the write was refused before any folder was made.
  EXPECT_FALSE(fs::exists(fs::path(cache_).parent_path().parent_path() / name));
  EXPECT_FALSE(fs::exists(fs::path(cache_).parent_path() / name));
  EXPECT_FALSE(fs::exists(cache_));
}

TEST_F(LoaderCacheTest, AnUnwritableCacheFolderStillLoadsFromTheNetwork) {
  if (geteuid() == 0) {
    // Root ignores folder permissions: make the cache folder a file instead.
    std::ofstream(cache_) << "not a folder";
  } else {
    fs::create_directories(cache_);
    // Without write permission the subfolder "d" cannot be created, so the save fails while the
    // folder stays readable.
    fs::permissions(cache_, fs::perms::owner_read | fs::perms::owner_exec);
  }
  server_.Put("/and/d/f.bin", "payload");
  std::vector<Call> calls;
  test_support::ScopedLogCapture capture;
  loader().Load(Saved("d/f.bin", WWWEnum::BYTES, calls));
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
  ASSERT_TRUE(LoadedValue::Bytes(calls[0].value));
  EXPECT_EQ(loader_test::AsString(*LoadedValue::Bytes(calls[0].value)), "payload");
  EXPECT_TRUE(capture.Contains("!!! SaveFile failed"));
  // A failed save must not be remembered as a cached file, or the next request would be sent to a
  // file that does not exist.
  EXPECT_FALSE(loader().Cache().IsCached(prefix_ + "d/f.bin"));
  // Gives the owner full rights back, so no read-only folder is left behind.
  if (geteuid() != 0) fs::permissions(cache_, fs::perms::owner_all);
}

// Every bad answer: the primary and its follower hear null once, an error
// line is written and no cache file is left under the name.
TEST_F(LoaderCacheTest, BadAnswersAreFailedLoadsWithNothingCached) {
  const auto bundle = loader_test::TextBundle("bad", {{"first", "x"}});
  // The change is made on a copy because the intact bundle is still needed below, where it is cut
  // in half.
  auto wrongConstant = bundle;
  std::string error;
  wrongConstant[4] = 'Q';
  ASSERT_TRUE(content_crypt::Scramble(wrongConstant, 40, &error, 'Q'));
  struct Case {
    std::string name;
    WWWEnum type;
    bool needDecode;
    std::string line;
  };
  // The payloads of 0, 3 and 4 bytes must end at the length check, while longer wrong ones get as
  // far as the bundle or texture reader. The expected log line tells these stages apart.
  const std::vector<Case> cases = {
      {"error", WWWEnum::TEXT, false, "!!! Loader load error"},
      {"empty", WWWEnum::MAIN_ASSET, false, "!!! Loader payload shorter"},
      {"short", WWWEnum::BYTES, true, "!!! Loader payload shorter"},
      {"short4", WWWEnum::ASSETBUNDLE, false, "!!! Loader payload shorter"},
      {"truncated", WWWEnum::BYTES, false, "!!! Loader load error"},
      {"notbundle", WWWEnum::MAIN_ASSET, false, "!!! assetBundle error"},
      {"wrongk", WWWEnum::MAIN_ASSET, false, "!!! assetBundle error"},
      {"cutbundle", WWWEnum::ASSETBUNDLE, false, "!!! assetBundle error"},
      {"notimage", WWWEnum::TEXTURE, false, "!!! Loader texture cannot be decoded"},
  };
  // The body "gone" comes with status 500 and must not be delivered as text.
  server_.Put("/and/error", "gone", 500);
  server_.Put("/and/empty", "");
  server_.Put("/and/short", "abc");
  server_.Put("/and/short4", "VBND");
  // Only 10 bytes are sent against a length of 1000, so the load has to fail rather than deliver
  // the part that arrived.
  server_.PutTruncated("/and/truncated", "half of it", 1000);
  server_.Put("/and/notbundle", "this is plain text, not a bundle");
  server_.Put("/and/wrongk", wrongConstant);
  // The first half still begins like a real bundle, so it is the missing rest that makes opening
  // fail.
  server_.Put("/and/cutbundle", std::vector<std::uint8_t>(bundle.begin(), bundle.begin() + bundle.size() / 2));
  server_.Put("/and/notimage", "no image here");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Call> calls;
    // Several cases expect the same line, so each needs a capture of its own; a shared one would
    // be satisfied by an earlier case.
    test_support::ScopedLogCapture capture;
    auto primary = Saved(c.name, c.type, calls);
    // Only the primary carries the flag; the second request follows it and shares its outcome.
    primary->NeedDecode = c.needDecode;
    loader().Load(primary);
    loader().Load(Saved(c.name, c.type, calls));
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
    // Both callbacks have run by now. The extra frames would expose one that is called twice.
    Frames(3);
    EXPECT_EQ(calls.size(), 2u);
    for (const Call& call : calls) EXPECT_FALSE(call.value.has_value());
    EXPECT_TRUE(capture.Contains(c.line));
    EXPECT_FALSE(fs::exists(cache_ + "/" + c.name));
    EXPECT_FALSE(loader().Cache().IsCached(prefix_ + c.name));
  }
}

TEST_F(LoaderCacheTest, OnACarrierNetworkABundleMustStartLikeOne) {
  // Off a carrier network, plain text gets as far as "assetBundle error", as in the test above.
  // With this probe the start of the payload is checked first and a different line is logged.
  Loader::Probe()->isCarrierDataNetwork = [] { return true; };
  server_.Put("/and/junk", "junk payload of some length");
  // A scrambled bundle has to pass the same check, not just a plain one.
  server_.Put("/and/ok", loader_test::Scrambled(loader_test::TextBundle("ok", {{"first", "y"}})));
  std::vector<Call> junk, ok;
  test_support::ScopedLogCapture capture;
  loader().Load(Saved("junk", WWWEnum::MAIN_ASSET, junk));
  loader().Load(Saved("ok", WWWEnum::MAIN_ASSET, ok));
  const bool done = RunUntil([&] { return junk.size() == 1 && ok.size() == 1; });
  ASSERT_TRUE(done);
  EXPECT_FALSE(junk[0].value.has_value());
  EXPECT_TRUE(capture.Contains("!!! Loader payload is not a bundle"));
  EXPECT_FALSE(fs::exists(cache_ + "/junk"));
  EXPECT_TRUE(LoadedValue::As<platform::TextAsset>(ok[0].value));
  EXPECT_TRUE(fs::exists(cache_ + "/ok"));
}

// Answers the HTTP facility must fail (they looked like successes once):
// through the loader, each is a null result and nothing reaches the cache.
TEST_F(LoaderCacheTest, FailedAnswersAreNeverStored) {
  const struct {
    const char* name;
    std::string reply;
  } cases[] = {
      {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\nConnection: close\r\n\r\nshort"},
      {"length overflows", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nshort"},
      {"redirect without Location", "HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\nmoved"},
      {"endless body", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"},
  };
  // Caps a body at 1048576 bytes. The endless answer comes in blocks of 65536, so it passes the
  // cap with the 17th block and the load can end.
  platform::HttpClient::Defaults().maxBodyBytes = 1 << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reply = c.reply;
    // True only for the last case: its reply stops after the headers and gives no length. The
    // other three name a Content-Length.
    const bool endless = reply.ends_with("\r\n\r\n") && reply.find("Content-Length") == std::string::npos;
    // The handler refers to the reply and the flag above, so the server is declared after them and
    // destroyed before them.
    test_support::RawHttpServer raw([&](test_support::RawConnection& conn) {
      if (!conn.Send(reply)) return;
      // Ends when a send fails, which is how the handler learns that the client has hung up.
      while (endless && conn.Send(std::string(64 * 1024, 'e'))) {
      }
    });
    // Each case has a server with its own address. Without the new prefix the URL would not map to
    // "/ab/bad.bin" in the cache, and the check for a missing file would prove nothing.
    loader().SetServerPath(raw.Url("/and/"), "");
    std::vector<Call> calls;
    test_support::ScopedLogCapture capture;
    // Saved would put the fixture's own server in front of the path, so the request is built by
    // hand.
    auto info = Request(raw.Url("/and/ab/bad.bin"), WWWEnum::BYTES, calls);
    info->IsSaveFile = true;
    loader().Load(info);
    ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
    EXPECT_FALSE(calls[0].value.has_value());
    EXPECT_TRUE(capture.Contains("!!! Loader load error"));
    EXPECT_FALSE(fs::exists(cache_ + "/ab/bad.bin"));
  }
}

// The file-size limit stands in for a full disk: the cache write fails with
// an error line (the player ignores SIGXFSZ, so the process lives on), the
// caller still gets its bytes, and no file is left under the name.
TEST_F(LoaderCacheTest, ACacheWritePastTheFileSizeLimitFailsAndTheLoadGoesOn) {
  const std::string payload(64 * 1024, 'p');
  server_.Put("/and/big.bin", payload);
  std::vector<Call> calls;
  test_support::ScopedLogCapture capture;
  loader().Load(Saved("big.bin", WWWEnum::BYTES, calls));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Lowers only the soft limit. The hard limit stays, so the process may raise the soft one again
  // without special rights.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and asserted later: a failing ASSERT here would leave the test with the
  // whole process still limited to 4096 bytes per file.
  const bool done = RunUntil([&] { return calls.size() == 1; });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_TRUE(done);
  ASSERT_TRUE(LoadedValue::Bytes(calls[0].value));
  EXPECT_EQ(LoadedValue::Bytes(calls[0].value)->size(), payload.size());
  EXPECT_TRUE(capture.Contains("!!! SaveFile failed"));
  EXPECT_TRUE(capture.Contains("File too large"));
  EXPECT_FALSE(fs::exists(cache_ + "/big.bin"));
  // Looks at the whole folder and not just the final name, so a partly written file under another
  // name would be noticed too.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache_), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace VardelEngine
