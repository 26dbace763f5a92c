/*
 * Checks that the engine singleton stays uninitialised until Init is called and then keeps one
 * host object across a scene load. Its state belongs to the running player, so the fixture's new
 * player gives each of its tests an uninitialised engine. The last two tests do without the
 * fixture to control that lifetime themselves: one runs two players in turn, the other runs none.
 */
#include "core/engine.h"

#include <gtest/gtest.h>

#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace VardelEngine {
namespace {

class EngineTest : public ::testing::Test {
 protected:
  platform::ManualClock clock;
  // Must stay below clock: it takes the clock's address, and reverse destruction ends the player
  // first.
  platform::Player player{&clock};
};

TEST_F(EngineTest, InstanceDoesNotInitialise) {
  Engine& engine = Engine::Instance();
  EXPECT_EQ(&engine, &Engine::Instance());
  EXPECT_FALSE(engine.IsInitialed());
  EXPECT_EQ(engine.GetHostObject(), nullptr);
}

TEST_F(EngineTest, InitCreatesOnePersistentHostObject) {
  Engine& engine = Engine::Instance();
  engine.Init();
  ASSERT_TRUE(engine.IsInitialed());
  platform::GameObject* host = engine.GetHostObject();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->name(), "VardelEngine");
  player.LoadScene("Game");
  EXPECT_EQ(engine.GetHostObject(), host);
}

TEST_F(EngineTest, SecondInitIsAnErrorAndChangesNothing) {
  Engine& engine = Engine::Instance();
  engine.Init();
  platform::GameObject* host = engine.GetHostObject();
  // Capture starts after the first Init, so the single line counted below comes from the second.
  test_support::ScopedLogCapture log;
  engine.Init();
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].message, "!!! Engine already Init");
  EXPECT_EQ(log.Lines()[0].type, platform::LogType::Error);
  EXPECT_EQ(engine.GetHostObject(), host);
  EXPECT_EQ(player.scene().objectCount(), 1u);
}

// Each player has its own engine and host object.
TEST(EnginePerPlayerTest, ANewPlayerStartsUninitialised) {
  platform::ManualClock clock;
  {
    // The inner scope ends this player before the second one starts.
    platform::Player first(&clock);
    Engine::Instance().Init();
    ASSERT_TRUE(Engine::Instance().IsInitialed());
  }
  platform::Player second(&clock);
  EXPECT_FALSE(Engine::Instance().IsInitialed());
  EXPECT_EQ(Engine::Instance().GetHostObject(), nullptr);
  Engine::Instance().Init();
  EXPECT_EQ(second.scene().objectCount(), 1u);
}

TEST(EngineWithoutPlayerTest, InitNeedsARunningPlayer) {
  Engine& engine = Engine::Instance();
  test_support::ScopedLogCapture log;
  engine.Init();
  EXPECT_FALSE(engine.IsInitialed());
  EXPECT_EQ(engine.GetHostObject(), nullptr);
  EXPECT_EQ(log.Count("!!! Engine Init without a running player"), 1u);
}

}  // namespace
}  // namespace VardelEngine
