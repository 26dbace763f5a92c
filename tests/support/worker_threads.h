// The shape of the concurrency tests: workers post from their own threads
// while the main thread runs frames, which is where what they post is
// delivered; then each worker's items are checked to have arrived once, in
// the order that worker sent them.
//
//   std::vector<std::vector<int>> got(kThreads);
//   test_support::TickWhileWorkersRun(player, kThreads, [&](int t) {
//     for (int i = 0; i < kItems; ++i) Scheduler::PostTask([&got, t, i] { got[t].push_back(i); });
//   });
//   EXPECT_EQ(test_support::FirstOutOfOrder(got, kItems), "");
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/objects/player.h"

namespace test_support {

// Runs `work(t)` for t = 0 .. threads - 1, each on a thread of its own,
// ticking `player` until every one has returned; the workers are joined and
// one more frame delivers what the last of them posted.
void TickWhileWorkersRun(platform::Player& player, int threads, const std::function<void(int thread)>& work);

// "" when every row holds 0, 1, ..., items - 1 in order; otherwise what the
// first row that does not says.
std::string FirstOutOfOrder(std::span<const std::vector<int>> rows, int items);

}  // namespace test_support
