#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/objects/application.h"

namespace platform {
namespace {

// Workers read the facts while the main thread configures them again and
// again: every read sees one whole configuration, never a torn one.
TEST(ApplicationThreadsTest, FactsReadWhileConfigured) {
  const ApplicationConfig saved = Application::config();
  ApplicationConfig a = saved, b = saved;
  a.persistentDataPath = std::string(200, 'a');
  b.persistentDataPath = std::string(300, 'b');
  Application::Configure(a);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const std::string path = Application::persistentDataPath();
        if (path != a.persistentDataPath && path != b.persistentDataPath) ++torn;
        if (Application::config().persistentDataPath.empty()) ++torn;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) Application::Configure(i % 2 ? a : b);
  stop = true;
  for (auto& reader : readers) reader.join();
  Application::Configure(saved);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace platform
