// The headless run loop: frames until quit, then the quit notification and
// the exit code asked for.
#include <gtest/gtest.h>

#include <vector>

#include "platform/application.h"
#include "platform/game_object.h"
#include "platform/player.h"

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

}  // namespace
}  // namespace platform
