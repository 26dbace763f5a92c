// The package server answering several downloads at once while its mode
// changes, as the download panel's tests and benchmark use it (run under
// ThreadSanitizer by the tsan preset).
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "package_server/package_server.h"
#include "support/temp_folder.h"

namespace ui_test {
namespace {

TEST(PackageServerThreads, ConcurrentRangedDownloadsGetTheirBytes) {
  test_support::TempFolder folder("package-threads");
  std::string body(200000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + i / 251);
  std::ofstream(folder.path() + "/p.apk", std::ios::binary) << body;
  package_server::PackageServer server(folder.path() + "/p.apk");

  constexpr int kThreads = 4;
  std::vector<int> good(kThreads, 0);
  std::vector<std::thread> clients;
  for (int t = 0; t < kThreads; ++t) {
    clients.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_read_timeout(5, 0);
      for (int i = 0; i < 10; ++i) {
        const std::size_t from = static_cast<std::size_t>(t * 1000 + i * 100);
        auto result = client.Get("/package.apk", {{"Range", "bytes=" + std::to_string(from) + "-"}});
        if (!result) continue;
        // 206 with the range, or 200 with the whole file while the mode ignores ranges.
        if ((result->status == 206 && result->body == body.substr(from)) ||
            (result->status == 200 && result->body == body)) {
          ++good[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    server.SetMode(i % 2 ? package_server::Mode::IgnoreRange : package_server::Mode::Ranges);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& client : clients) client.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[static_cast<std::size_t>(t)], 10) << t;
  EXPECT_EQ(server.Ranges().size(), std::size_t{kThreads * 10});
}

}  // namespace
}  // namespace ui_test
