#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/msg_dispatch.h"
#include "core/msg_module.h"
#include "platform/objects/player.h"
#include "support/worker_threads.h"

namespace VardelEngine {
namespace {

constexpr int kThreads = 8;
constexpr int kItems = 10000;

// Eight workers queue 10,000 messages each while the main thread delivers
// frame by frame: every message arrives once, in order per worker.
TEST(MsgModuleThreadsTest, EveryQueuedMessageDeliveredOnceInOrderPerThread) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  MsgModule* module = MsgDispatch::instance();
  ASSERT_NE(module, nullptr);

  std::vector<std::vector<int>> received(kThreads);
  int delivered = 0;
  MsgDispatch::AddListener(MsgId{100238}, MsgAction::Lambda([&](const std::any& p) {
                             const auto [thread, item] = std::any_cast<std::pair<int, int>>(p);
                             received[thread].push_back(item);
                             ++delivered;
                           }));

  test_support::TickWhileWorkersRun(player, kThreads, [](int t) {
    for (int i = 0; i < kItems; ++i) {
      // Alternate the id's width: both reach the 32-bit listener.
      const MsgId id = i % 2 ? MsgId{std::int64_t{100238}} : MsgId{100238};
      MsgDispatch::SendMsg(id, std::pair<int, int>{t, i});
    }
  });

  EXPECT_EQ(delivered, kThreads * kItems);
  EXPECT_EQ(test_support::FirstOutOfOrder(received, kItems), "");
  EXPECT_TRUE(module->isMsgQueueEmpty());
}

// Before the shared module exists, a worker's message is dropped with a
// warning instead of creating a component off the main thread.
TEST(MsgModuleThreadsTest, WorkerDoesNotCreateTheSharedModule) {
  platform::ManualClock clock;
  platform::Player player(&clock);
  MsgModule* seen = reinterpret_cast<MsgModule*>(1);
  std::thread worker([&] { seen = MsgDispatch::instance(); });
  worker.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_FALSE(Engine::Instance().IsInitialed());
}

}  // namespace
}  // namespace VardelEngine
