/*
 * Checks the queue of load requests: the waiting list with its lookup by URL, the follower lists
 * kept per URL, and the flags for a running, cancelled or paused download. Requests are shared
 * pointers and are compared by identity, so two requests for one URL stay distinct throughout. The
 * tests fill a queue, change it and compare the order of what waits; a long pseudo-random run then
 * holds the URL lookup against a plain vector.
 */
#include "loader/load_info_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loader/load_info.h"
#include "loader/static_data.h"

namespace VardelEngine {
namespace {

// Every call makes a new object, so equal URLs never mean equal requests. The flag decides whether
// a request outlives Clear and PruneFollowers.
std::shared_ptr<LoadInfo> Request(const std::string& url, bool clearStillCallback = false) {
  auto info = std::make_shared<LoadInfo>(url, WWWEnum::BYTES, 7);
  info->ClearStillCallback = clearStillCallback;
  return info;
}

// Head first, the order in which Dequeue would hand the requests out.
std::vector<std::string> Urls(const LoadInfoQueue& queue) {
  std::vector<std::string> urls;
  for (const auto& info : queue.Waiting()) urls.push_back(info->Url);
  return urls;
}

TEST(LoadInfoTest, FreshRequestDefaults) {
  LoadInfo info("http://cdn/a", WWWEnum::TEXTURE,
                static_cast<int>(InterSource::StaticData::SourceLoderType::BIGTEXTURE));
  EXPECT_EQ(info.Url, "http://cdn/a");
  EXPECT_EQ(info.Type, WWWEnum::TEXTURE);
  // The constructor takes the category as a plain number; BIGTEXTURE must convert to 8.
  EXPECT_EQ(info.Category, 8);
  EXPECT_TRUE(info.IsChangeCategory);
  EXPECT_TRUE(info.BundleUnloadFalse);
  EXPECT_EQ(info.TextureFormat, 0);
  for (bool flag : {info.DontDestroy, info.IsSaveFile, info.NeedDecode, info.ClearStillCallback,
                    info.ForceLoadOriginURL, info.DownloadNow, info.BundleFromLocalFile, info.InsertQueue}) {
    EXPECT_FALSE(flag);
  }
  EXPECT_FALSE(info.Callback);
  EXPECT_FALSE(info.ManageTag);
  EXPECT_FALSE(info.Param.has_value());
  EXPECT_EQ(info.Form, nullptr);
}

TEST(LoadInfoQueueTest, FreshQueue) {
  LoadInfoQueue queue;
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_FALSE(queue.IsCancelled());
  EXPECT_FALSE(queue.IsPausing());
  EXPECT_FALSE(queue.IsInMiddleWWW());
  EXPECT_EQ(queue.FollowerListCount(), 0u);
  EXPECT_EQ(queue.Dequeue(), nullptr);
}

TEST(LoadInfoQueueTest, EnqueueInsertDequeueRemove) {
  LoadInfoQueue queue;
  auto a = Request("a"), b = Request("b"), c = Request("c");
  queue.Enqueue(a);
  queue.Enqueue(b);
  // Insert goes to the head, ahead of requests that have waited longer; Enqueue goes to the tail.
  queue.Insert(c);
  EXPECT_EQ(Urls(queue), (std::vector<std::string>{"c", "a", "b"}));
  queue.Remove(Request("a"));  // another request with the same URL: not this one
  EXPECT_EQ(queue.Count(), 3);
  queue.Remove(a);
  // After "a" has left, c and b remain in that order: taking a request from the middle does not
  // disturb its neighbours.
  EXPECT_EQ(queue.Dequeue(), c);
  EXPECT_EQ(queue.Dequeue(), b);
  EXPECT_EQ(queue.Count(), 0);
}

TEST(LoadInfoQueueTest, ContainsComparesWholeUrlsAndSeesTheDownloadInFlight) {
  LoadInfoQueue queue;
  queue.BeginDownload("http://cdn/now");
  EXPECT_TRUE(queue.IsInMiddleWWW());
  // Filled in beforehand, so that the null below proves Contains overwrote it. A download in
  // flight counts as contained, but there is no waiting request to hand back.
  std::shared_ptr<LoadInfo> found = Request("placeholder");
  EXPECT_TRUE(queue.Contains("http://cdn/now", found));
  EXPECT_EQ(found, nullptr);

  auto first = Request("http://cdn/a?1");
  queue.Enqueue(first);
  // A second request with the same URL: the lookups below must return the first one, which is
  // nearer the head.
  queue.Enqueue(Request("http://cdn/a?1"));
  struct Case {
    const char* url;
    bool expected;
  };
  // URLs match as whole strings, with case and query included. The empty URL finds nothing.
  for (const Case& c : {Case{"http://cdn/a?1", true}, Case{"http://cdn/a?2", false}, Case{"HTTP://cdn/a?1", false},
                        Case{"http://cdn/a", false}, Case{"", false}}) {
    EXPECT_EQ(queue.Contains(c.url, found), c.expected) << c.url;
    EXPECT_EQ(found, c.expected ? first : nullptr) << c.url;
    EXPECT_EQ(queue.Contains(c.url), c.expected) << c.url;
  }
}

// Clearing A, B (kept), C, D (kept) leaves D, B.
TEST(LoadInfoQueueTest, ClearKeepsSurvivorsInReverseOrder) {
  LoadInfoQueue queue;
  queue.Enqueue(Request("A"));
  queue.Enqueue(Request("B", true));
  queue.Enqueue(Request("C"));
  queue.Enqueue(Request("D", true));
  // This follower lacks the flag that would keep it, yet its list is still there after Clear,
  // which touches the waiting requests alone.
  queue.AddFollower("A", Request("A"));
  queue.Clear();
  EXPECT_EQ(Urls(queue), (std::vector<std::string>{"D", "B"}));
  // Cancelling concerns a running download; clearing an idle queue leaves nothing to cancel.
  EXPECT_FALSE(queue.IsCancelled()) << "idle queue";
  EXPECT_EQ(queue.FollowerListCount(), 1u) << "followers are the loader's";

  queue.BeginDownload("E");
  queue.Clear();
  EXPECT_TRUE(queue.IsCancelled());
  // Each Clear turns the survivors round, so the second one brings D, B back to B, D.
  EXPECT_EQ(Urls(queue), (std::vector<std::string>{"B", "D"}));
}

// The index answers as a walk from the head would: the same-URL request
// nearest the head, and nothing once a request has left or been cleared.
TEST(LoadInfoQueueTest, SameUrlRequestsAnswerNearestTheHead) {
  LoadInfoQueue queue;
  // The names give the final places: after the two inserts the queue reads head, middle, tail,
  // other.
  auto tail = Request("u"), middle = Request("u"), head = Request("u");
  queue.Enqueue(tail);
  queue.Enqueue(Request("other"));
  queue.Insert(middle);
  queue.Insert(head);
  std::shared_ptr<LoadInfo> found;
  for (const auto& expected : {head, middle, tail}) {
    ASSERT_TRUE(queue.Contains("u", found));
    EXPECT_EQ(found, expected);
    // Removing the nearest request must uncover the next one with the same URL, not drop the URL
    // from the lookup.
    queue.Remove(expected);
  }
  EXPECT_FALSE(queue.Contains("u"));
  EXPECT_EQ(Urls(queue), (std::vector<std::string>{"other"}));
  queue.Clear();
  EXPECT_FALSE(queue.Contains("other"));
  EXPECT_EQ(queue.Dequeue(), nullptr);
}

// A request whose Url is changed while it waits stops answering for its old
// URL and can still be removed.
TEST(LoadInfoQueueTest, RequestWhoseUrlChangedWhileWaiting) {
  LoadInfoQueue queue;
  auto moved = Request("old");
  queue.Enqueue(moved);
  // The lookup was built with "old", but the request now says "new". Remove must still find it,
  // and Contains must compare with the current URL and not only with the stored entry.
  moved->Url = "new";
  EXPECT_FALSE(queue.Contains("old"));
  queue.Remove(moved);
  EXPECT_EQ(queue.Count(), 0);
}

TEST(LoadInfoQueueTest, FollowersAreTakenOncePrunedListsStay) {
  LoadInfoQueue queue;
  auto kept = Request("u", true), dropped = Request("u");
  queue.AddFollower("u", dropped);
  queue.AddFollower("u", kept);
  ASSERT_NE(queue.Followers("u"), nullptr);
  EXPECT_EQ(*queue.Followers("u"), (std::vector<std::shared_ptr<LoadInfo>>{dropped, kept}));
  queue.AddFollower("gone", Request("gone"));
  // Pruning drops requests that do not have the keep flag, but not the lists themselves: "gone"
  // ends up with an empty list and still counts.
  queue.PruneFollowers();
  EXPECT_EQ(*queue.Followers("u"), (std::vector<std::shared_ptr<LoadInfo>>{kept}));
  ASSERT_NE(queue.Followers("gone"), nullptr);
  EXPECT_TRUE(queue.Followers("gone")->empty());
  EXPECT_EQ(queue.FollowerListCount(), 2u);
  EXPECT_EQ(queue.TakeFollowers("u"), (std::vector<std::shared_ptr<LoadInfo>>{kept}));
  // Null means there is no list at all, in contrast to the empty list of "gone" above. Taking
  // removes the list, so a second take gives nothing and one list remains.
  EXPECT_EQ(queue.Followers("u"), nullptr);
  EXPECT_TRUE(queue.TakeFollowers("u").empty());
  EXPECT_EQ(queue.FollowerListCount(), 1u);
}

// The index against a plain list of what waits, through enough enqueues,
// inserts, removals and dequeues over a few hundred URLs that the table grows
// and entries are removed from the middle of probe chains.
TEST(LoadInfoQueueTest, TheIndexAgreesWithTheWaitingListUnderChurn) {
  LoadInfoQueue queue;
  std::vector<std::shared_ptr<LoadInfo>> model;  // head first
  // A fixed seed makes every run perform the same steps, so a failing step number can be
  // reproduced.
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    // The unsigned arithmetic wraps at 32 bits on purpose. The lowest bits of such a generator
    // repeat after very few steps, so they are shifted out before the remainder is taken.
    return (state >> 8) % bound;
  };
  for (int step = 0; step < 20000; ++step) {
    // With 300 URLs over 20000 steps the same URL often waits several times, which the
    // nearest-to-the-head rule needs to be tested.
    const std::string url = "http://cdn/u" + std::to_string(next(300));
    // Two of the four operations add a request and two take one away, so the queue shrinks as well
    // as grows and can run empty.
    switch (next(4)) {
      case 0:
        model.push_back(Request(url));
        queue.Enqueue(model.back());
        break;
      case 1:
        model.insert(model.begin(), Request(url));
        queue.Insert(model.front());
        break;
      case 2:
        if (!model.empty()) {
          const auto victim = model.begin() + next(static_cast<std::uint32_t>(model.size()));
          // The queue goes first, because the iterator is still needed to name the request;
          // erasing it from the model makes it invalid.
          queue.Remove(*victim);
          model.erase(victim);
        }
        break;
      default:
        // On an empty model the queue must return null too, and then there is nothing to erase.
        ASSERT_EQ(queue.Dequeue(), model.empty() ? nullptr : model.front());
        if (!model.empty()) model.erase(model.begin());
        break;
    }
    std::shared_ptr<LoadInfo> found;
    // The model is stored head first, so the first match is the request nearest the head, which is
    // what Contains has to return.
    const auto nearest = std::find_if(model.begin(), model.end(), [&](const auto& info) { return info->Url == url; });
    ASSERT_EQ(queue.Contains(url, found), nearest != model.end()) << "step " << step;
    EXPECT_EQ(found, nearest == model.end() ? nullptr : *nearest);
  }
  ASSERT_EQ(queue.Count(), static_cast<int>(model.size()));
  // Compares the pointers one by one, so both the order and the identity of the remaining requests
  // must agree.
  EXPECT_EQ(queue.Waiting(), model);
}

TEST(LoadInfoQueueTest, DownloadAndPauseTransitions) {
  LoadInfoQueue queue;
  queue.BeginDownload("a");
  queue.Clear();
  EXPECT_TRUE(queue.IsCancelled());
  queue.EndDownload();
  EXPECT_FALSE(queue.IsInMiddleWWW());
  EXPECT_TRUE(queue.IsCancelled()) << "kept until the next download";
  // Starting a download clears the cancelled mark left from the one before; otherwise "b" would
  // count as cancelled from its first moment.
  queue.BeginDownload("b");
  EXPECT_FALSE(queue.IsCancelled());
  EXPECT_EQ(queue.CurrentWWWUrl(), "b");
  queue.SetPausing(true);
  EXPECT_TRUE(queue.IsPausing());
  queue.SetPausing(false);
  EXPECT_FALSE(queue.IsPausing());
}

}  // namespace
}  // namespace VardelEngine
