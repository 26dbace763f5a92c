// The content server answering several downloads of one package file at once
// while its fault changes, as the download panel's tests and benchmark use it
// (run under ThreadSanitizer by the tsan preset).
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/content_server.h"
#include "support/temp_folder.h"

// cpp-httplib comes as a library built without ThreadSanitizer: what it does
// on its own in its worker threads is not seen as ordered by its locks and
// would be reported. The content server's code, built here, is still checked.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so\n"; }
#endif

namespace ui_test {
namespace {

using test_support::Fault;

TEST(PackageServerThreads, ConcurrentRangedDownloadsGetTheirBytes) {
  test_support::TempFolder folder("package-threads");
  std::string body(200000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 251);
  std::ofstream(folder.path() + "/p.apk", std::ios::binary) << body;
  test_support::ContentServer server;
  server.PutFile("/package.apk", folder.path() + "/p.apk");

  constexpr int kThreads = 4;
  std::vector<int> good(kThreads, 0);
  std::vector<std::thread> clients;
  for (int t = 0; t < kThreads; ++t) {
    clients.emplace_back([&, t] {
      httplib::Client client(server.Base());
      client.set_read_timeout(5, 0);
      for (int i = 0; i < 10; ++i) {
        const std::size_t from = static_cast<std::size_t>(t * 1000 + i * 100);
        auto result = client.Get("/package.apk", {{"Range", "bytes=" + std::to_string(from) + "-"}});
        if (!result) continue;
        // 206 with the range, or 200 with the whole file while the fault ignores ranges.
        if ((result->status == 206 && result->body == body.substr(from)) ||
            (result->status == 200 && result->body == body)) {
          ++good[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    if (i % 2)
      server.Fail("/package.apk", {.fault = Fault::IgnoreRange});
    else
      server.ClearFaults();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& client : clients) client.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[static_cast<std::size_t>(t)], 10) << t;
  EXPECT_EQ(server.Ranges("/package.apk").size(), std::size_t{kThreads * 10});
}

// Stalled answers hold their connections while others are served, and end
// together when released, well before the server's own bound.
TEST(PackageServerThreads, ReleasingStallsEndsEveryStalledDownload) {
  test_support::TempFolder folder("package-stalls");
  const std::string body(100000, 'p');
  std::ofstream(folder.path() + "/p.apk", std::ios::binary) << body;
  test_support::ContentServer server;
  server.PutFile("/package.apk", folder.path() + "/p.apk");
  server.Fail("/package.apk", {.fault = Fault::Stall, .after = 1000});

  constexpr int kThreads = 3;
  std::vector<std::atomic<std::size_t>> received(kThreads);
  std::vector<std::thread> clients;
  for (int t = 0; t < kThreads; ++t) {
    clients.emplace_back([&, t] {
      httplib::Client client(server.Base());
      client.set_read_timeout(30, 0);
      client.Get("/package.apk", [&](const char*, std::size_t length) {
        received[static_cast<std::size_t>(t)] += length;
        return true;
      });
    });
  }
  for (auto& count : received) {
    while (count < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  httplib::Client other(server.Base());
  auto head = other.Head("/package.apk");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->get_header_value("Content-Length"), "100000");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the wait
  const auto released = std::chrono::steady_clock::now();
  server.ReleaseStalls();
  for (auto& client : clients) client.join();
  EXPECT_LT(std::chrono::steady_clock::now() - released, std::chrono::seconds(5));
  for (auto& count : received) EXPECT_EQ(count, 1000u);
}

}  // namespace
}  // namespace ui_test
