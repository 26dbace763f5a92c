// Tweens stepped by a player on a hand-driven clock.
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/objects/player.h"
#include "platform/tween/tween_system.h"

namespace platform {
namespace {

class TweenTest : public ::testing::Test {
 protected:
  void Frame(double seconds) {
    clock.Advance(seconds);
    player.Tick();
  }
  ManualClock clock;
  Player player{&clock};
};

TEST_F(TweenTest, PlaysFromTheNextFrameAndRestartsForever) {
  std::vector<float> seen;
  auto tween =
      Tween::Float(0, 1, 3)->SetEase(Ease::Linear)->SetLoops(-1)->OnUpdate([&](float v) { seen.push_back(v); });
  // This tick takes no clock time and lets the tweens' creation frame pass, so the advances below
  // count in full.
  player.Tick();  // the frame it was made in
  EXPECT_TRUE(seen.empty());
  Frame(1.5);
  Frame(1.0);
  Frame(1.0);  // 3.5 s: the second loop, 0.5 s in
  // One update per frame at 1.5, 2.5 and 3.5 s of a 3 s loop: 1.5 / 3, 2.5 / 3, then 0.5 / 3 after
  // the wrap, with one loop completed.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FLOAT_EQ(seen[0], 0.5f);
  EXPECT_NEAR(seen[1], 2.5f / 3, 1e-5);
  EXPECT_NEAR(seen[2], 0.5f / 3, 1e-5);
  EXPECT_EQ(tween->completedLoops(), 1);
  EXPECT_TRUE(tween->isPlaying());
}

TEST_F(TweenTest, UnscaledTimeIgnoresTheTimeScale) {
  auto scaled = Tween::Float(0, 1, 2)->SetEase(Ease::Linear);
  auto unscaled = Tween::Float(0, 1, 2)->SetEase(Ease::Linear)->SetUpdate(true);
  player.Tick();
  player.SetTimeScale(0);
  Frame(1);
  // At time scale 0 the scaled tween gets no time, while the other moves 1 s of its 2 s.
  EXPECT_FLOAT_EQ(scaled->value(), 0);
  EXPECT_FLOAT_EQ(unscaled->value(), 0.5f);
}

TEST_F(TweenTest, PauseHoldsAndKillStopsWithoutCompleting) {
  int completed = 0;
  auto tween = Tween::Float(0, 1, 2)->SetEase(Ease::Linear)->OnComplete([&] { ++completed; });
  player.Tick();
  Frame(0.5);
  tween->Pause();
  Frame(1);
  // 0.5 s of 2 s; the paused second is not made up later, so another 0.5 s after Play gives 0.5.
  EXPECT_FLOAT_EQ(tween->value(), 0.25f);
  EXPECT_FALSE(tween->isPlaying());
  tween->Play();
  Frame(0.5);
  EXPECT_FLOAT_EQ(tween->value(), 0.5f);
  tween->Kill();
  // Long enough to pass the end, so a tween still running would reach 1 and call OnComplete.
  Frame(5);
  EXPECT_FLOAT_EQ(tween->value(), 0.5f);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(tween->isActive());
  EXPECT_EQ(TweenSystem::Current()->activeCount(), 0u);
}

TEST_F(TweenTest, ALimitedTweenEndsOnItsEndValueOnce) {
  int completed = 0;
  std::vector<float> seen;
  auto tween = Tween::Float(2, 4, 1)->SetLoops(2)->OnUpdate([&](float v) { seen.push_back(v); })->OnComplete([&] {
    ++completed;
  });
  player.Tick();
  // One frame jumps past both 1 s loops. It gives a single update, on the end value 4, and the
  // next frame adds neither an update nor a second completion.
  Frame(10);
  Frame(1);
  EXPECT_EQ(completed, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FLOAT_EQ(seen.back(), 4);
  EXPECT_FALSE(tween->isActive());
}

TEST_F(TweenTest, DefaultEaseStartsFastAndEndsSlow) {
  auto tween = Tween::Float(0, 1, 1);
  player.Tick();
  Frame(0.5);
  // A quadratic ease-out: 1 - (1 - 0.5)² = 0.75 halfway, where a linear tween would be at 0.5.
  EXPECT_FLOAT_EQ(tween->value(), 0.75f);
}

}  // namespace
}  // namespace platform
