#include "loader/load_info_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "loader/load_info.h"
#include "loader/static_data.h"

namespace VardelEngine {
namespace {

std::shared_ptr<LoadInfo> Request(const std::string& url, bool clearStillCallback = false) {
  auto info = std::make_shared<LoadInfo>(url, WWWEnum::BYTES, 7);
  info->ClearStillCallback = clearStillCallback;
  return info;
}

std::vector<std::string> Urls(const LoadInfoQueue& queue) {
  std::vector<std::string> urls;
  for (const auto& info : queue.Waiting()) urls.push_back(info->Url);
  return urls;
}

TEST(LoadInfoTest, FreshRequestDefaults) {
  LoadInfo info("http://cdn/a", WWWEnum::TEXTURE, static_cast<int>(InterSource::StaticData::SourceLoderType::BIGTEXTURE));
  EXPECT_EQ(info.Url, "http://cdn/a");
  EXPECT_EQ(info.Type, WWWEnum::TEXTURE);
  EXPECT_EQ(info.Category, 8);
  EXPECT_TRUE(info.IsChangeCategory);
  EXPECT_TRUE(info.BundleUnloadFalse);
  EXPECT_EQ(info.TextureFormat, 0);
  for (bool flag : {info.DontDestroy, info.IsSaveFile, info.NeedDecode, info.ClearStillCallback, info.ForceLoadOriginURL,
                    info.DownloadNow, info.BundleFromLocalFile, info.InsertQueue}) {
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
  EXPECT_FALSE(queue.IsCancelled);
  EXPECT_FALSE(queue.IsPausing);
  EXPECT_FALSE(queue.IsInMiddleWWW());
  EXPECT_TRUE(queue.RestLoadInfo.empty());
  EXPECT_EQ(queue.Dequeue(), nullptr);
}

TEST(LoadInfoQueueTest, EnqueueInsertDequeueRemove) {
  LoadInfoQueue queue;
  auto a = Request("a"), b = Request("b"), c = Request("c");
  queue.Enqueue(a);
  queue.Enqueue(b);
  queue.Insert(c);
  EXPECT_EQ(Urls(queue), (std::vector<std::string>{"c", "a", "b"}));
  queue.Remove(Request("a"));  // another request with the same URL: not this one
  EXPECT_EQ(queue.Count(), 3);
  queue.Remove(a);
  EXPECT_EQ(queue.Dequeue(), c);
  EXPECT_EQ(queue.Dequeue(), b);
  EXPECT_EQ(queue.Count(), 0);
}

TEST(LoadInfoQueueTest, ContainsComparesWholeUrlsAndSeesTheDownloadInFlight) {
  LoadInfoQueue queue;
  queue.CurrentWWWUrl = "http://cdn/now";
  EXPECT_TRUE(queue.IsInMiddleWWW());
  std::shared_ptr<LoadInfo> found = Request("placeholder");
  EXPECT_TRUE(queue.Contains("http://cdn/now", found));
  EXPECT_EQ(found, nullptr);

  auto first = Request("http://cdn/a?1");
  queue.Enqueue(first);
  queue.Enqueue(Request("http://cdn/a?1"));
  struct Case {
    const char* url;
    bool expected;
  };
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
  queue.RestLoadInfo["A"].push_back(Request("A"));
  queue.Clear();
  EXPECT_EQ(Urls(queue), (std::vector<std::string>{"D", "B"}));
  EXPECT_FALSE(queue.IsCancelled) << "idle queue";
  EXPECT_EQ(queue.RestLoadInfo.size(), 1u) << "followers are the loader's";

  queue.CurrentWWWUrl = "E";
  queue.Clear();
  EXPECT_TRUE(queue.IsCancelled);
  EXPECT_EQ(Urls(queue), (std::vector<std::string>{"B", "D"}));
}

}  // namespace
}  // namespace VardelEngine
