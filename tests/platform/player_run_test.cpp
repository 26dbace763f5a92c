// The headless run loop: frames until quit, then the quit notification and
// the exit code asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/http/http_request.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/objects/routine.h"
#include "support/raw_http_server.h"

namespace platform {
namespace {

class QuitAfter : public Component {
 public:
  void Update() override {
    if (++frames == 5) Application::Quit(3);
  }
  void OnApplicationQuit() override { ++quitNotices; }
  int frames = 0;
  int quitNotices = 0;
};

TEST(PlayerRun, RunsFramesUntilQuitAndReturnsTheExitCode) {
  Player player;  // the steady clock: Run sleeps between frames
  auto* quitter = GameObject::New("Q")->AddComponent<QuitAfter>();
  EXPECT_EQ(player.Run(200), 3);
  EXPECT_EQ(quitter->frames, 5);
  EXPECT_EQ(quitter->quitNotices, 1);
  EXPECT_TRUE(player.quitRequested());
}

TEST(PlayerRun, RoutinesKeepRunningBetweenFrames) {
  Player player;
  auto* host = GameObject::New("H")->AddComponent<QuitAfter>();
  host->frames = -1000;  // only the routine ends this run
  std::vector<int> seen;
  host->StartRoutine([](std::vector<int>* out) -> Routine {
    for (int i = 0; i < 3; ++i) {
      out->push_back(i);
      co_yield WaitForSecondsRealtime{0.01f};
    }
    Application::Quit(0);
  }(&seen));
  EXPECT_EQ(player.Run(100), 0);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

// A chain of transfers whose consumer takes a few frames to queue the next
// one runs its frames back to back; once idle, frames are paced again.
TEST(PlayerRun, AChainOfTransfersDoesNotSleepOutItsFrames) {
  test_support::RawHttpServer server([](test_support::RawConnection& c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  });
  Player player;
  auto* host = GameObject::New("H")->AddComponent<QuitAfter>();
  host->frames = -1000;
  double chainSeconds = -1;
  host->StartRoutine([](std::string url, double* chain) -> Routine {
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) {
      auto request = HttpRequest::Get(url);
      co_yield request->Send();
      co_yield nullptr;  // the consumer's frames before the next request
      co_yield nullptr;
    }
    *chain = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    for (int i = 0; i < 12; ++i) co_yield nullptr;
    Application::Quit(0);
  }(server.Url("/f"), &chainSeconds));
  const auto began = std::chrono::steady_clock::now();
  // At 4 frames a second a sleep per frame would cost the chain 3 s or more.
  EXPECT_EQ(player.Run(4), 0);
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_GE(chainSeconds, 0);
  EXPECT_LT(chainSeconds, 1.5);
  // The idle frames after it are paced: at least 12 - 4 settle frames of 0.25 s.
  EXPECT_GE(total - chainSeconds, 1.5);
}

}  // namespace
}  // namespace platform
