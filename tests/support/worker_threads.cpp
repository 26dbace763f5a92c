/*
 * Helpers for threading tests: one ticks the player on the calling thread while workers run, the
 * other checks that each thread's items arrived in order.
 */
#include "support/worker_threads.h"

#include <atomic>
#include <cstddef>
#include <thread>

namespace test_support {

void TickWhileWorkersRun(platform::Player& player, int threads, const std::function<void(int thread)>& work) {
  std::atomic<int> running{threads};
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    // Capturing by reference is sound because every worker is joined before this function returns.
    workers.emplace_back([t, &work, &running] {
      work(t);
      --running;
    });
  }
  while (running.load() > 0) player.Tick();
  for (std::thread& worker : workers) worker.join();
  // Handles whatever the workers left after the loop's last tick.
  player.Tick();
}

// Empty means each row is 0 to items - 1 in order; {0, 2, 1} gives "thread 0: item 2 at 1".
std::string FirstOutOfOrder(std::span<const std::vector<int>> rows, int items) {
  for (std::size_t t = 0; t < rows.size(); ++t) {
    const std::vector<int>& row = rows[t];
    if (row.size() != static_cast<std::size_t>(items)) {
      return "thread " + std::to_string(t) + ": " + std::to_string(row.size()) + " items instead of " +
             std::to_string(items);
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i] != static_cast<int>(i)) {
        return "thread " + std::to_string(t) + ": item " + std::to_string(row[i]) + " at " + std::to_string(i);
      }
    }
  }
  return "";
}

}  // namespace test_support
