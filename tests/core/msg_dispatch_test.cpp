/*
 * Checks the static message functions, which work on one shared module attached to the engine's
 * host object. With a player running, the first use initialises the engine and creates the module;
 * without a player or host object the calls do nothing. SendMsg queues a message for the next tick
 * unless its last argument is true, which delivers it before the call returns. Listeners append to
 * seen, so its order is the delivery order.
 */
#include "core/msg_dispatch.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"

namespace VardelEngine {
namespace {

class MsgDispatchTest : public ::testing::Test {
 protected:
  // The cast throws for anything but a std::string, so tests using this listener send
  // std::string("x"); a bare literal would be stored as const char*.
  MsgAction Record() {
    return MsgAction::Lambda([this](const std::any& p) { seen.push_back(std::any_cast<std::string>(p)); });
  }

  platform::ManualClock clock;
  platform::Player player{&clock};
  std::vector<std::string> seen;
};

TEST_F(MsgDispatchTest, InstanceLivesOnTheHostObject) {
  EXPECT_FALSE(Engine::Instance().IsInitialed());
  MsgModule* module = MsgDispatch::instance();
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(Engine::Instance().IsInitialed());
  EXPECT_EQ(module->gameObject(), Engine::Instance().GetHostObject());
  EXPECT_EQ(module->gameObject()->name(), "VardelEngine");
  EXPECT_EQ(MsgDispatch::instance(), module);
}

TEST_F(MsgDispatchTest, DestroyedModuleIsRebuiltOnTheHostObject) {
  MsgModule* first = MsgDispatch::instance();
  // Destroys only the component. The host object stays, and the next instance() call adds a new
  // module to it.
  platform::DestroyImmediate(first);
  MsgModule* second = MsgDispatch::instance();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->gameObject(), Engine::Instance().GetHostObject());
}

TEST_F(MsgDispatchTest, WithoutHostObjectEverythingIsInert) {
  MsgDispatch::Init();
  // Unlike a lost module, a lost host object isn't rebuilt by instance().
  platform::DestroyImmediate(Engine::Instance().GetHostObject());
  EXPECT_EQ(MsgDispatch::instance(), nullptr);
  MsgDispatch::AddListener(MsgId{1}, Record());
  MsgDispatch::SendMsg(MsgId{1}, std::string("x"), true);
  MsgDispatch::Clear();
  EXPECT_TRUE(seen.empty());
}

// 64-bit ids are normalised to 32-bit ones; text ids pass unchanged.
TEST_F(MsgDispatchTest, WideIdsReachNarrowListeners) {
  MsgDispatch::AddListener(MsgId{100238}, Record());
  MsgDispatch::SendMsg(MsgId{std::int64_t{100238}}, std::string("queued"));
  MsgDispatch::SendMsg(MsgId{100238}, std::string("now"), true);
  // An inserted message goes ahead of those already waiting, so it arrives before the one queued
  // two calls earlier.
  MsgDispatch::InsertMsg(MsgId{std::int64_t{100238}}, std::string("inserted"));
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"now", "inserted", "queued"}));
}

TEST_F(MsgDispatchTest, RemoveListenerWithWideId) {
  MsgAction listener = Record();
  MsgDispatch::AddListener(MsgId{std::string("KOLMASDKLOG")}, listener);
  MsgDispatch::AddListener(MsgId{7}, listener);
  // The same listener is registered under two ids; removing it by the wide 7 must reach the narrow
  // 7 and leave the text id alone.
  MsgDispatch::RemoveListener(MsgId{std::int64_t{7}}, listener);
  MsgDispatch::SendMsg(MsgId{7}, std::string("gone"), true);
  MsgDispatch::SendMsg(MsgId{std::string("KOLMASDKLOG")}, std::string("logStartCheckGameVersionClient"), true);
  EXPECT_EQ(seen, (std::vector<std::string>{"logStartCheckGameVersionClient"}));
}

TEST_F(MsgDispatchTest, OutOfRangeIdsAreRejected) {
  // The low 32 bits of 2^40 are all zero, so plain truncation would turn this into id 0 instead of
  // failing.
  const std::int64_t tooBig = std::int64_t{1} << 40;
  EXPECT_THROW(MsgDispatch::AddListener(MsgId{tooBig}, Record()), std::overflow_error);
  EXPECT_THROW(MsgDispatch::SendMsg(MsgId{-tooBig}, std::string("x")), std::overflow_error);
  EXPECT_THROW(MsgDispatch::InsertMsg(MsgId{tooBig}, std::string("x")), std::overflow_error);
  // A rejected id must throw before its message enters the queue.
  EXPECT_TRUE(MsgDispatch::instance()->isMsgQueueEmpty());
}

TEST_F(MsgDispatchTest, ClearDropsQueuedMessagesAndListeners) {
  MsgDispatch::AddListener(MsgId{1}, Record());
  MsgDispatch::SendMsg(MsgId{1}, std::string("queued"));
  MsgDispatch::Clear();
  player.Tick();
  MsgDispatch::SendMsg(MsgId{1}, std::string("now"), true);
  EXPECT_TRUE(seen.empty());
}

// No player runs (before start-up or after shutdown): there is no scene to
// host the module, so every operation does nothing.
TEST(MsgDispatchWithoutPlayerTest, EverythingIsInert) {
  // Uses no fixture, because the fixture would start a player.
  bool called = false;
  const MsgAction listener = MsgAction::Lambda([&](const std::any&) { called = true; });
  EXPECT_EQ(MsgDispatch::instance(), nullptr);
  MsgDispatch::AddListener(MsgId{1}, listener);
  MsgDispatch::SendMsg(MsgId{1}, std::any{}, true);
  MsgDispatch::SendMsg(MsgId{1}, std::any{});
  MsgDispatch::Clear();
  EXPECT_FALSE(called);
  EXPECT_FALSE(Engine::Instance().IsInitialed());
}

}  // namespace
}  // namespace VardelEngine
