// Loader against a real loopback content server.
#include "loader/loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/engine.h"
#include "loader/loaded_value.h"
#include "loader/support/fixtures.h"
#include "loader/support/loader_fixture.h"
#include "platform/bundle/asset_bundle.h"
#include "platform/bundle/text_asset.h"
#include "platform/media/texture2d.h"
#include "platform/objects/game_object.h"
#include "platform/system/console_log.h"
#include "support/content_server.h"
#include "support/log_capture.h"

namespace VardelEngine {
namespace {

using loader_test::Call;
using test_support::ContentServer;

// These tests send requests through Load, turn frames and look at what the callbacks collected, at
// the queues and at the order and number of server hits. A queued request of category n waits in
// queue n if it is local and in queue ~n if it goes to the network; a request for a URL already
// waiting or in flight becomes a follower of the first one, its primary, and shares the result.
// Immediate requests, marked DownloadNow, use no queue. Many tests hold an answer on the server to
// freeze a download midway, inspect or change the queues, and then release it.
class LoaderTest : public loader_test::LoaderFixture {};

// A missing value becomes "<null>", so a failed load shows up as a readable mismatch instead of a
// null dereference.
std::string TextOf(const Call& call) {
  auto text = LoadedValue::Text(call.value);
  return text ? *text : "<null>";
}

TEST_F(LoaderTest, InitOnceAndRequestsThatAreDropped) {
  test_support::ScopedLogCapture capture;
  // The fixture has already initialised this loader. The second call must be refused and, as the
  // save path below shows, must change nothing.
  EXPECT_FALSE(loader().Init("/elsewhere", false));
  EXPECT_TRUE(capture.Contains("!!! Loader Init can Only be called once"));
  EXPECT_EQ(loader().SavePath(), cache_ + "/");

  std::vector<Call> calls;
  EXPECT_FALSE(loader().Load(nullptr).has_value());
  EXPECT_TRUE(capture.Contains("!!! Loader Load: the request is null"));
  // Negative numbers belong to the network queues: -1 is ~0, the network queue of category 0, so a
  // caller may not ask for it.
  EXPECT_FALSE(loader().Load(Request(server_.Url("/a"), WWWEnum::TEXT, calls, -1)).has_value());
  EXPECT_TRUE(capture.Contains("!!! Category must >= 0"));
  // Neither queue of category 0 came into being through the rejected request, neither the network
  // one (-1) nor the local one (0).
  EXPECT_EQ(loader().GetQueue(-1), nullptr);
  EXPECT_EQ(loader().GetQueue(0), nullptr);
  // Gives a wrongly accepted request time to reach the server or its callback before both are
  // checked.
  Frames(3);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(server_.TotalHits(), 0);
}

// A new player starts with a loader of its own, not yet initialised.
TEST(LoaderServiceTest, LoadBeforeInitIsDropped) {
  platform::ManualClock clock;
  // Uses its own player and not the fixture, whose loader is initialised. The clock is declared
  // first because the player holds a pointer to it.
  platform::Player player(&clock);
  test_support::ScopedLogCapture capture;
  bool called = false;
  auto info = std::make_shared<LoadInfo>("http://127.0.0.1:9/a", WWWEnum::TEXT, 7);
  info->Callback = LoadCallback::Lambda([&called](const std::any&, const std::any&) { called = true; });
  EXPECT_FALSE(Loader::Instance().Load(info).has_value());
  EXPECT_TRUE(capture.Contains("!!! Loader Init is Not be called"));
  // The remote request would have gone to queue ~7. A null queue shows that it was dropped and not
  // merely kept for later.
  EXPECT_EQ(Loader::Instance().GetQueue(~7), nullptr);
  // The instance is a component of the engine's host object, so both ways of reaching it must give
  // the same loader.
  EXPECT_EQ(Engine::Instance().GetHostObject()->GetComponent<Loader>(), &Loader::Instance());
  player.Tick();
  EXPECT_FALSE(called);
}

TEST_F(LoaderTest, DuplicateRequestsShareOneDownloadAndOneObject) {
  server_.Put("/t.txt", "hello");
  std::vector<Call> calls;
  for (int i = 0; i < 5; ++i) {
    // Requests 0, 2 and 4 ask for text, 1 and 3 for bytes. They merge all the same, because the
    // URL decides and not the type.
    auto info = Request(server_.Url("/t.txt"), i % 2 ? WWWEnum::BYTES : WWWEnum::TEXT, calls);
    info->Param = i;
    loader().Load(info);
  }
  // Remote and uncached: every request sits in the network queue of category 7.
  ASSERT_NE(loader().GetQueue(~7), nullptr);
  // Counts primaries only: the other four requests hang on the first as followers.
  EXPECT_EQ(loader().GetQueue(~7)->Count(), 1);
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 5; }));
  Frames(3);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(server_.Hits("/t.txt"), 1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::any_cast<int>(calls[i].param), i);                                 // submission order, own parameter
    // The requests for bytes get the text object as well, since the type of the primary decides
    // what is made from the download.
    EXPECT_EQ(LoadedValue::Text(calls[i].value), LoadedValue::Text(calls[0].value));  // the same object
  }
  EXPECT_EQ(TextOf(calls[0]), "hello");
}

TEST_F(LoaderTest, RequestForAUrlInFlightJoinsItsNetworkQueue) {
  server_.Put("/slow", "s");
  // Keeps the answer back, so the download is still in flight while the later requests are added.
  server_.Hold("/slow");
  std::vector<Call> calls;
  loader().Load(Request(server_.Url("/slow"), WWWEnum::TEXT, calls));
  ASSERT_TRUE(RunUntil([&] { return server_.Hits("/slow") == 1; }));
  EXPECT_TRUE(loader().GetQueue(~7)->IsInMiddleWWW());
  // Another category and ForceLoadOriginURL: still a follower of the download in flight.
  auto other = Request(server_.Url("/slow"), WWWEnum::TEXT, calls, 3);
  // Neither the other category nor this flag gives the request a download of its own, which the
  // single hit at the end confirms.
  other->ForceLoadOriginURL = true;
  loader().Load(other);
  auto same = Request(server_.Url("/slow"), WWWEnum::TEXT, calls);
  loader().Load(same);
  // Load has rewritten the category from 7 to ~7, that is -8, the queue it joined.
  EXPECT_EQ(same->Category, ~7);
  ASSERT_NE(loader().GetQueue(~7)->Followers(server_.Url("/slow")), nullptr);
  // The primary is not among its own followers, so three requests give two here. This has to be
  // read before the release, while the download is unfinished.
  EXPECT_EQ(loader().GetQueue(~7)->Followers(server_.Url("/slow"))->size(), 2u);
  server_.Release("/slow");
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 3; }));
  EXPECT_EQ(server_.Hits("/slow"), 1);
}

TEST_F(LoaderTest, InsertQueuePutsRequestsAtTheHeadAndPromotesAWaitingPrimary) {
  for (const char* path : {"/busy", "/a", "/b", "/c", "/d"}) server_.Put(path, path);
  server_.Hold("/busy");
  std::vector<Call> calls;
  loader().Load(Request(server_.Url("/busy"), WWWEnum::TEXT, calls));
  // The first download must be under way before the others are queued; otherwise the urgent
  // request could overtake it too and the expected order would not hold.
  ASSERT_TRUE(RunUntil([&] { return server_.Hits("/busy") == 1; }));
  for (const char* path : {"/a", "/b", "/c"}) loader().Load(Request(server_.Url(path), WWWEnum::TEXT, calls));
  auto urgent = Request(server_.Url("/d"), WWWEnum::TEXT, calls);
  urgent->InsertQueue = true;
  // The waiting order goes from a, b, c to d, a, b, c.
  loader().Load(urgent);
  // A follower of /c with InsertQueue moves /c up and hands it its tag.
  auto follower = Request(server_.Url("/c"), WWWEnum::TEXT, calls);
  follower->InsertQueue = true;
  follower->ManageTag = "kept";
  // Moving c to the head turns d, a, b, c into c, d, a, b, which is the order the server sees
  // after "/busy".
  loader().Load(follower);
  // Without InsertQueue a follower's tag is not handed over.
  auto plainFollower = Request(server_.Url("/b"), WWWEnum::TEXT, calls);
  plainFollower->ManageTag = "other";
  loader().Load(plainFollower);

  server_.Release("/busy");
  // Five primaries and two followers make seven callbacks.
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 7; }));
  EXPECT_EQ(server_.Order(), (std::vector<std::string>{"/busy", "/c", "/d", "/a", "/b"}));
  // The primary of "/c" had no tag of its own, so its result is kept only because the urgent
  // follower passed one on. The tag of the plain follower of "/b" is lost.
  EXPECT_TRUE(loader().ManageDict().contains(server_.Url("/c")));
  EXPECT_FALSE(loader().ManageDict().contains(server_.Url("/b")));
}

TEST_F(LoaderTest, CategoriesAndTheirLocalAndNetworkQueuesProceedIndependently) {
  server_.Put("/held", "h");
  server_.Put("/free", "f");
  server_.Hold("/held");
  const std::string local = temp_.path() + "/local.txt";
  std::ofstream(local) << "local";
  std::vector<Call> held, free, fromFile;
  loader().Load(Request(server_.Url("/held"), WWWEnum::TEXT, held, 5));
  loader().Load(Request(server_.Url("/free"), WWWEnum::TEXT, free, 6));
  loader().Load(Request("file://" + local, WWWEnum::TEXT, fromFile, 5));  // local queue of category 5
  // The held request has the same category but sits in ~5, so only the file request is counted
  // here.
  EXPECT_EQ(loader().GetQueue(5)->Count(), 1);
  // Both finish while "/held" is still blocked: neither another category nor the local queue of
  // the same category waits for it.
  ASSERT_TRUE(RunUntil([&] { return free.size() == 1 && fromFile.size() == 1; }));
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(TextOf(fromFile[0]), "local");
  server_.Release("/held");
  ASSERT_TRUE(RunUntil([&] { return held.size() == 1; }));
}

TEST_F(LoaderTest, ManagedResultsAnswerFromMemory) {
  server_.Put("/m.txt", "kept");
  std::vector<Call> calls;
  auto first = Request(server_.Url("/m.txt"), WWWEnum::TEXT, calls);
  // A tag is what makes the loader keep the result after the callback; the key is the request's
  // URL.
  first->ManageTag = "ui";
  loader().Load(first);
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
  ASSERT_TRUE(loader().ManageDict().contains(server_.Url("/m.txt")));

  // Queued: the value comes back from Load and no callback follows.
  const std::any managed = loader().Load(Request(server_.Url("/m.txt"), WWWEnum::TEXT, calls));
  EXPECT_EQ(LoadedValue::Text(managed), LoadedValue::Text(calls[0].value));
  // Immediate: the callback runs at once, but only for the stored type.
  auto now = Request(server_.Url("/m.txt"), WWWEnum::TEXT, calls);
  now->DownloadNow = true;
  loader().Load(now);
  // Checked without a frame in between, so the callback must have run inside Load. The count also
  // shows that the queued request before it caused no callback.
  EXPECT_EQ(calls.size(), 2u);
  auto wrongType = Request(server_.Url("/m.txt"), WWWEnum::BYTES, calls);
  wrongType->DownloadNow = true;
  loader().Load(wrongType);
  Frames(5);
  // The request for bytes finds a text value under its URL. It gets neither a callback nor a new
  // download, as the single hit confirms.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(server_.Hits("/m.txt"), 1);

  // Clears: tag-wise and global, DontDestroy spared unless forced.
  server_.Put("/keep.txt", "k");
  auto keep = Request(server_.Url("/keep.txt"), WWWEnum::TEXT, calls);
  keep->ManageTag = "ui";
  // Has the same tag as the first result, so the clears below differ only in how they treat this
  // flag.
  keep->DontDestroy = true;
  loader().Load(keep);
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 3; }));
  loader().ClearManagedByTag("ui", false);
  EXPECT_FALSE(loader().ManageDict().contains(server_.Url("/m.txt")));
  EXPECT_TRUE(loader().ManageDict().contains(server_.Url("/keep.txt")));
  loader().ClearAllManaged(false);
  // The one entry left is "/keep.txt": an unforced clear of everything spares it just as the clear
  // by tag did.
  EXPECT_EQ(loader().ManageDict().size(), 1u);
  loader().ClearAllManaged(true);
  EXPECT_TRUE(loader().ManageDict().empty());
}

TEST_F(LoaderTest, PausingAbortsTheDownloadAndKeepsTheWaitingRequests) {
  server_.Put("/p1", "1");
  server_.Put("/p2", "2");
  server_.Hold("/p1");
  std::vector<Call> calls;
  loader().Load(Request(server_.Url("/p1"), WWWEnum::TEXT, calls));
  loader().Load(Request(server_.Url("/p2"), WWWEnum::TEXT, calls));
  ASSERT_TRUE(RunUntil([&] { return server_.Hits("/p1") == 1; }));
  loader().SetQueuePauseState(7, true);  // reaches the network queue ~7
  // Lets the pause take hold before the answer is released, so the late answer finds no download
  // to complete.
  Frames(5);
  server_.Release("/p1");
  Frames(5);
  EXPECT_TRUE(calls.empty());
  // The aborted "/p1" has left the queue and is not put back; only "/p2" still waits.
  EXPECT_EQ(loader().GetQueue(~7)->Count(), 1);
  loader().SetQueuePauseState(7, false);
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
  // The first callback after resuming belongs to "/p2", so the aborted request was not started
  // again ahead of it.
  EXPECT_EQ(TextOf(calls[0]), "2");
}

TEST_F(LoaderTest, ClearingAQueueDropsAllButClearStillCallbackRequests) {
  for (const char* path : {"/keep", "/drop", "/later"}) server_.Put(path, path);
  server_.Hold("/keep");
  std::vector<Call> kept, dropped, later;
  auto keep = Request(server_.Url("/keep"), WWWEnum::TEXT, kept);
  // Protects this request and its callback from the clearing. Each follower needs the flag for
  // itself, which the next two followers show.
  keep->ClearStillCallback = true;
  loader().Load(keep);
  ASSERT_TRUE(RunUntil([&] { return server_.Hits("/keep") == 1; }));
  loader().Load(Request(server_.Url("/drop"), WWWEnum::TEXT, dropped));
  loader().Load(Request(server_.Url("/keep"), WWWEnum::TEXT, dropped));  // plain follower: pruned
  auto keptFollower = Request(server_.Url("/keep"), WWWEnum::TEXT, kept);
  keptFollower->ClearStillCallback = true;
  loader().Load(keptFollower);
  loader().ClearQueue(7);  // the network queue ~7 is cleared too
  EXPECT_TRUE(loader().GetQueue(~7)->IsCancelled());
  // Nothing waits any more, although the download in flight goes on for the requests that were
  // kept.
  EXPECT_EQ(loader().GetQueue(~7)->Count(), 0);
  server_.Release("/keep");
  // The two calls are the primary and the follower that has the flag.
  ASSERT_TRUE(RunUntil([&] { return kept.size() == 2; }));
  // A cancelled queue must take new work again. This load also gives the dropped requests time to
  // show up before they are checked.
  loader().Load(Request(server_.Url("/later"), WWWEnum::TEXT, later));
  ASSERT_TRUE(RunUntil([&] { return later.size() == 1; }));
  EXPECT_TRUE(dropped.empty());
  EXPECT_EQ(server_.Hits("/drop"), 0);
}

TEST_F(LoaderTest, CallbacksOfDestroyedObjectsAreSkippedAndThrowingOnesLogged) {
  struct Listener : platform::Component {
    int calls = 0;
    void OnLoad(const std::any&, const std::any&) { ++calls; }
  };
  server_.Put("/x", "x");
  auto* object = platform::GameObject::New("listener");
  auto* listener = object->AddComponent<Listener>();
  std::vector<Call> calls;
  auto dead = Request(server_.Url("/x"), WWWEnum::TEXT, calls);
  // Bound to a component, so the loader can tell that the target has been destroyed and skip the
  // call.
  dead->Callback = LoadCallback(listener, &Listener::OnLoad);
  loader().Load(dead);
  auto throwing = Request(server_.Url("/x"), WWWEnum::TEXT, calls);
  throwing->Callback = LoadCallback::Lambda([](const std::any&, const std::any&) { throw std::runtime_error("boom"); });
  loader().Load(throwing);
  auto deadParam = Request(server_.Url("/x"), WWWEnum::TEXT, calls);
  // This request keeps its ordinary callback and only its parameter dies, which is enough for the
  // callback to be skipped.
  deadParam->Param = platform::Ref<platform::GameObject>(object);
  loader().Load(deadParam);
  // Queued last on purpose: its callback shows that neither the dead targets nor the exception
  // stop the followers behind them.
  loader().Load(Request(server_.Url("/x"), WWWEnum::TEXT, calls));
  // Destroyed after queuing and before any frame, so the targets are already gone when the results
  // are delivered.
  platform::DestroyImmediate(object);
  test_support::ScopedLogCapture capture;
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 1; }));
  EXPECT_TRUE(capture.Contains("!!! InvokeCallback boom"));
}

TEST_F(LoaderTest, ImmediateRequestsAreNeitherMergedNorPaused) {
  server_.Put("/now", "n");
  std::vector<Call> calls;
  // The category is paused before the requests are made. Both must still finish, since immediate
  // loads do not pass through its queues.
  loader().SetQueuePauseState(7, true);
  for (int i = 0; i < 2; ++i) {
    auto info = Request(server_.Url("/now"), WWWEnum::BYTES, calls);
    info->DownloadNow = true;
    loader().Load(info);
  }
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(server_.Hits("/now"), 2);
  // Compares pointers: two downloads give two separate objects, even though the content is the
  // same.
  EXPECT_NE(LoadedValue::Bytes(calls[0].value), LoadedValue::Bytes(calls[1].value));
  // Neither the pause nor the immediate loads have created a network queue.
  EXPECT_EQ(loader().GetQueue(~7), nullptr);
}

TEST_F(LoaderTest, FormPostsAndUrlCleanUp) {
  server_.Put("/post", "ok");
  server_.Put("/a/b", "clean");
  std::vector<Call> calls;
  auto post = Request(server_.Url("/post"), WWWEnum::TEXT, calls);
  auto form = std::make_shared<WWWForm>();
  form->AddField("uid", "4 2");
  form->AddField("k", "v&w");
  post->Form = form;
  post->DownloadNow = true;
  loader().Load(post);
  // The doubled slashes in the path are reduced to one each, while those after "http:" have to
  // stay. The request is changed in Load, so the check needs no frame.
  auto doubled = Request(server_.Base() + "//a//b", WWWEnum::TEXT, calls);
  loader().Load(doubled);
  EXPECT_EQ(doubled->Url, server_.Url("/a/b"));
  ASSERT_TRUE(RunUntil([&] { return calls.size() == 2; }));
  // Fields keep the order in which they were added. The space becomes %20 and the ampersand in the
  // value %26, so it cannot be taken for the start of another field.
  EXPECT_EQ(server_.LastPostBody("/post"), "uid=4%202&k=v%26w");
}

TEST_F(LoaderTest, BundlesAssetsAndTextures) {
  server_.Put("/ui.bundle", loader_test::TextBundle("ui", {{"first", "one"}, {"second", "two"}}));
  server_.Put("/keep.bundle", loader_test::TextBundle("keepopen", {{"only", "1"}}));
  server_.Put("/img.png", loader_test::Png(6, 3));
  std::vector<Call> asset, bundle, open, texture, formatted;
  loader().Load(Request(server_.Url("/ui.bundle"), WWWEnum::MAIN_ASSET, asset));
  ASSERT_TRUE(RunUntil([&] { return asset.size() == 1; }));
  auto keepOpen = Request(server_.Url("/keep.bundle"), WWWEnum::MAIN_ASSET, open);
  // Leaves the container open after the load, so the test has to find it by name and unload it
  // below.
  keepOpen->BundleUnloadFalse = false;
  loader().Load(keepOpen);
  loader().Load(Request(server_.Url("/img.png"), WWWEnum::TEXTURE, texture));
  // The query makes this a different URL. Without it the request could share the plain texture and
  // its format would have no effect.
  auto astc = Request(server_.Url("/img.png?astc"), WWWEnum::TEXTURE, formatted, 8);  // not merged
  astc->TextureFormat = platform::TextureFormat::ASTC_8x8;
  loader().Load(astc);
  ASSERT_TRUE(RunUntil([&] { return open.size() == 1 && texture.size() == 1 && formatted.size() == 1; }));

  auto first = LoadedValue::As<platform::TextAsset>(asset[0].value);
  ASSERT_TRUE(first);
  // The bundle holds two assets, and a request for the main asset delivers the first.
  EXPECT_EQ(first->text(), "one");
  EXPECT_EQ(platform::AssetBundle::FindLoaded("ui"), nullptr);  // container released, asset kept
  ASSERT_TRUE(LoadedValue::As<platform::TextAsset>(open[0].value));
  EXPECT_NE(platform::AssetBundle::FindLoaded("keepopen"), nullptr);
  platform::AssetBundle::FindLoaded("keepopen")->Unload(true);
  auto tex = LoadedValue::As<platform::Texture2D>(texture[0].value);
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 6);
  auto astcTex = LoadedValue::As<platform::Texture2D>(formatted[0].value);
  ASSERT_TRUE(astcTex);
  EXPECT_EQ(astcTex->format(), platform::TextureFormat::ASTC_8x8);
  // The compressed format works in blocks of 8 by 8, yet the height remains the 3 pixels of the
  // source image.
  EXPECT_EQ(astcTex->height(), 3);

  // Asks for the container itself this time. It belongs to the caller, who has to unload it, as
  // the end of the test does.
  loader().Load(Request(server_.Url("/ui.bundle"), WWWEnum::ASSETBUNDLE, bundle));
  ASSERT_TRUE(RunUntil([&] { return bundle.size() == 1; }));
  auto opened = LoadedValue::Bundle(bundle[0].value);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->GetAllAssetNames().size(), 2u);
  opened->Unload(true);
}

TEST_F(LoaderTest, ScrambledPayloadsAreRecognisedAndDescrambled) {
  const auto plainBundle = loader_test::TextBundle("sc", {{"first", "secret"}});
  server_.Put("/sc.bundle", loader_test::Scrambled(plainBundle));
  server_.Put("/plain.bundle", loader_test::TextBundle("pl", {{"first", "plain"}}));
  server_.Put("/sc.bytes", loader_test::Scrambled(plainBundle, 200));
  // Eight plain characters with the decode flag set: text comes out unchanged below, so the flag
  // has no effect on this type.
  server_.Put("/sc.txt", "ABCDEFGH");
  std::vector<Call> scrambled, plain, bytes, text, texture;
  loader().Load(Request(server_.Url("/sc.bundle"), WWWEnum::MAIN_ASSET, scrambled));
  auto plainButFlagged = Request(server_.Url("/plain.bundle"), WWWEnum::MAIN_ASSET, plain);
  plainButFlagged->NeedDecode = true;  // the payload decides for bundle kinds
  loader().Load(plainButFlagged);
  auto raw = Request(server_.Url("/sc.bytes"), WWWEnum::BYTES, bytes, 10);
  raw->NeedDecode = true;
  loader().Load(raw);
  auto undecoded = Request(server_.Url("/sc.txt"), WWWEnum::TEXT, text, 1);
  undecoded->NeedDecode = true;
  loader().Load(undecoded);
  // The type says texture but the payload is a bundle. The result is the text asset inside, not a
  // decoding error.
  auto asTexture = Request(server_.Url("/sc.bundle"), WWWEnum::TEXTURE, texture, 8);
  asTexture->NeedDecode = true;
  loader().Load(asTexture);
  ASSERT_TRUE(RunUntil([&] {
    return scrambled.size() == 1 && plain.size() == 1 && bytes.size() == 1 && text.size() == 1 && texture.size() == 1;
  }));
  ASSERT_TRUE(LoadedValue::As<platform::TextAsset>(scrambled[0].value));
  EXPECT_EQ(LoadedValue::As<platform::TextAsset>(scrambled[0].value)->text(), "secret");
  ASSERT_TRUE(LoadedValue::As<platform::TextAsset>(plain[0].value));
  EXPECT_EQ(LoadedValue::As<platform::TextAsset>(plain[0].value)->text(), "plain");
  // The loader has cleared the flag in the caller's own request, having found the payload to be
  // plain.
  EXPECT_FALSE(plainButFlagged->NeedDecode);
  ASSERT_TRUE(LoadedValue::Bytes(bytes[0].value));
  // For raw bytes the flag does count: the result equals the bundle as it was before scrambling.
  EXPECT_EQ(*LoadedValue::Bytes(bytes[0].value), plainBundle);
  EXPECT_EQ(TextOf(text[0]), "ABCDEFGH");
  ASSERT_TRUE(LoadedValue::As<platform::TextAsset>(texture[0].value));
}

// A descrambled bundle's container is released after the callbacks ran, so
// they still find it open.
TEST_F(LoaderTest, ScrambledBundleStaysOpenWhileItsCallbacksRun) {
  server_.Put("/open.bundle", loader_test::Scrambled(loader_test::TextBundle("openwhile", {{"first", "o"}})));
  std::vector<bool> openDuringCallback;
  const LoadCallback seeOpen = LoadCallback::Lambda([&](const std::any& value, const std::any&) {
    EXPECT_TRUE(LoadedValue::As<platform::TextAsset>(value));
    // Recorded inside the callback, because the container is expected to be gone once the
    // callbacks are over.
    openDuringCallback.push_back(platform::AssetBundle::FindLoaded("openwhile") != nullptr);
  });
  for (bool immediate : {false, true}) {
    auto info = std::make_shared<LoadInfo>(server_.Url("/open.bundle"), WWWEnum::MAIN_ASSET, 3);
    info->Callback = seeOpen;
    info->DownloadNow = immediate;
    // Copied before Load sees the first request, since Load may change the one it is given.
    auto second = std::make_shared<LoadInfo>(*info);  // a follower of the queued one, a second immediate load
    loader().Load(info);
    // Two immediate loads would open two containers of one name at once,
    // and the engine finds only one of them by name: one after the other.
    if (immediate) {
      ASSERT_TRUE(RunUntil([&] { return openDuringCallback.size() == 3u; }));
    }
    loader().Load(second);
    // The counter runs on over both rounds: 2 after the queued pair, 3 after the first immediate
    // load and 4 after the second.
    ASSERT_TRUE(RunUntil([&] { return openDuringCallback.size() == (immediate ? 4u : 2u); }));
  }
  EXPECT_EQ(openDuringCallback, std::vector<bool>(4, true));
  // Holds for both ways of loading: once the last callback has returned, no container remains
  // open.
  EXPECT_EQ(platform::AssetBundle::FindLoaded("openwhile"), nullptr);
}

// A chain of local loads, each started by the callback of the one before, in
// its queue and as immediate loads, ends in the frame its first load is taken
// in: reading a local file waits for nothing.
TEST_F(LoaderTest, AChainOfLocalLoadsRunsInOneFrame) {
  const std::string folder = temp_.path() + "/chain";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 5; ++i) std::ofstream(folder + "/" + std::to_string(i) + ".txt") << "file " << i;
  for (const bool immediate : {false, true}) {
    // Both types in both modes make four chains, each starting again at file 0.
    for (const WWWEnum type : {WWWEnum::TEXT, WWWEnum::BYTES}) {
      SCOPED_TRACE(std::string(immediate ? "immediate " : "queued ") + (type == WWWEnum::TEXT ? "text" : "bytes"));
      int done = 0;
      // Calls itself from the callback, so each load begins only after the previous one has been
      // delivered. The function and the counter are captured by reference and must live until the
      // tick is over.
      std::function<void()> next = [&] {
        auto info = std::make_shared<LoadInfo>(folder + "/" + std::to_string(done) + ".txt", type, 7);
        info->DownloadNow = immediate;
        info->Callback = LoadCallback::Lambda([&](const std::any& value, const std::any&) {
          EXPECT_TRUE(value.has_value());
          // Stops after the file numbered 4: the counter is then 5 and no further load is started.
          if (++done < 5) next();
        });
        loader().Load(info);
      };
      next();
      // A single tick must complete all five loads. If each load cost a frame, the counter would
      // stand at 1 here.
      player_.Tick();
      EXPECT_EQ(done, 5);
    }
  }
}

TEST_F(LoaderTest, LocalFilesAndBundlesFromLocalFiles) {
  const std::string folder = temp_.path() + "/local";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/a.txt") << "from disk";
  const auto bundleBytes = loader_test::Scrambled(loader_test::TextBundle("lf", {{"first", "file"}}));
  std::ofstream(folder + "/b.bundle", std::ios::binary)
      .write(reinterpret_cast<const char*>(bundleBytes.data()), static_cast<std::streamsize>(bundleBytes.size()));
  std::ofstream(folder + "/plain.bundle", std::ios::binary)
      << loader_test::AsString(loader_test::TextBundle("lp", {{"f", "p"}}));
  std::vector<Call> path, url, fromFile, missing;
  loader().Load(Request(folder + "/a.txt", WWWEnum::TEXT, path));
  loader().Load(Request("file:///" + folder + "/a.txt", WWWEnum::BYTES, url));
  auto direct = Request("file:///" + folder + "/plain.bundle", WWWEnum::MAIN_ASSET, fromFile, 4);
  // Set for the plain bundle only; the scrambled one below goes without it. Both are in category
  // 4, so their results arrive in the order of the requests.
  direct->BundleFromLocalFile = true;
  loader().Load(direct);
  auto scrambledFile = Request(folder + "/b.bundle", WWWEnum::MAIN_ASSET, fromFile, 4);
  loader().Load(scrambledFile);
  // Immediate requests ignore BundleFromLocalFile: the bytes read decide, as for any download.
  std::vector<Call> now, nowBytes;
  auto immediate = Request("file:///" + folder + "/b.bundle", WWWEnum::MAIN_ASSET, now, 4);
  immediate->BundleFromLocalFile = true;
  immediate->DownloadNow = true;
  loader().Load(immediate);
  auto immediateBytes = Request(folder + "/a.txt", WWWEnum::BYTES, nowBytes);
  // Asks for bytes and not for a bundle, so the flag must not lead to an attempt to open the text
  // file as one.
  immediateBytes->BundleFromLocalFile = true;
  immediateBytes->DownloadNow = true;
  loader().Load(immediateBytes);
  // Opened before the frames run, so the error line for the missing file is caught.
  test_support::ScopedLogCapture capture;
  loader().Load(Request(folder + "/none.txt", WWWEnum::TEXT, missing));
  ASSERT_TRUE(RunUntil([&] {
    return path.size() == 1 && url.size() == 1 && fromFile.size() == 2 && missing.size() == 1 && now.size() == 1 &&
           nowBytes.size() == 1;
  }));
  ASSERT_TRUE(LoadedValue::As<platform::TextAsset>(now[0].value));
  EXPECT_EQ(LoadedValue::As<platform::TextAsset>(now[0].value)->text(), "file");
  ASSERT_TRUE(LoadedValue::Bytes(nowBytes[0].value));
  EXPECT_EQ(loader_test::AsString(*LoadedValue::Bytes(nowBytes[0].value)), "from disk");
  EXPECT_EQ(TextOf(path[0]), "from disk");
  EXPECT_EQ(loader_test::AsString(*LoadedValue::Bytes(url[0].value)), "from disk");
  EXPECT_TRUE(LoadedValue::As<platform::TextAsset>(fromFile[0].value));
  ASSERT_TRUE(LoadedValue::As<platform::TextAsset>(fromFile[1].value));
  // The second result is the scrambled bundle, which was descrambled after reading although the
  // request did not set NeedDecode.
  EXPECT_EQ(LoadedValue::As<platform::TextAsset>(fromFile[1].value)->text(), "file");
  // A missing file still causes its callback, with an empty value, so the caller is not left
  // waiting.
  EXPECT_FALSE(missing[0].value.has_value());
  EXPECT_TRUE(capture.Contains("!!! Loader load error"));
}

}  // namespace
}  // namespace VardelEngine
