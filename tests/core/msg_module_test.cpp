#include "core/msg_module.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/objects/game_object.h"
#include "platform/objects/player.h"

namespace VardelEngine {
namespace {

class MsgModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { module = MsgModule::Create("Messages"); }

  // A listener that records "<tag>:<param text>".
  MsgAction Record(const std::string& tag) {
    return MsgAction::Lambda([this, tag](const std::any& p) {
      seen.push_back(tag + ":" + (p.has_value() ? std::any_cast<std::string>(p) : std::string("-")));
    });
  }

  platform::ManualClock clock;
  platform::Player player{&clock};
  MsgModule* module = nullptr;
  std::vector<std::string> seen;
};

TEST_F(MsgModuleTest, CreateNamesTheObject) {
  EXPECT_EQ(module->gameObject()->name(), "Messages");
  EXPECT_NE(MsgModule::Create()->gameObject(), nullptr);
}

// Posting A, B and inserting C, D delivers D, C, A, B in the next frame.
TEST_F(MsgModuleTest, QueueOrderWithInserts) {
  for (const char* id : {"A", "B", "C", "D"}) module->AddListener(MsgId{std::string(id)}, Record(id));
  module->SendMsg(MsgId{std::string("A")}, std::string("1"));
  module->SendMsg(MsgId{std::string("B")}, std::string("2"));
  module->InsertMsg(MsgId{std::string("C")}, std::string("3"));
  module->InsertMsg(MsgId{std::string("D")}, std::string("4"));
  EXPECT_TRUE(seen.empty());
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"D:4", "C:3", "A:1", "B:2"}));
  EXPECT_TRUE(module->isMsgQueueEmpty());
}

// A listener that queues a message gets it delivered in the same frame after
// everything already waiting; an immediate send runs before it returns.
TEST_F(MsgModuleTest, MessagesFromListeners) {
  module->AddListener(MsgId{1}, MsgAction::Lambda([this](const std::any&) {
                        seen.push_back("A");
                        module->SendMsg(MsgId{4}, std::any{});
                        module->SendMsg(MsgId{5}, std::any{}, true);
                        seen.push_back("A-end");
                      }));
  module->AddListener(MsgId{2}, MsgAction::Lambda([this](const std::any&) { seen.push_back("B"); }));
  module->AddListener(MsgId{4}, MsgAction::Lambda([this](const std::any&) { seen.push_back("D"); }));
  module->AddListener(MsgId{5}, MsgAction::Lambda([this](const std::any&) { seen.push_back("now"); }));
  module->SendMsg(MsgId{1}, std::any{});
  module->SendMsg(MsgId{2}, std::any{});
  module->SendMsg(MsgId{3}, std::any{});  // no listener: taken, no effect
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "now", "A-end", "B", "D"}));
}

// No normalisation at module level: int32 and int64 ids differ.
TEST_F(MsgModuleTest, IdsOfDifferentTypesAreDifferent) {
  module->AddListener(MsgId{100238}, Record("int32"));
  module->SendMsg(MsgId{std::int64_t{100238}}, std::string("wide"), true);
  module->SendMsg(MsgId{std::string("100238")}, std::string("text"), true);
  EXPECT_TRUE(seen.empty());
  module->SendMsg(MsgId{100238}, std::string("narrow"), true);
  EXPECT_EQ(seen, (std::vector<std::string>{"int32:narrow"}));
}

// A listener may clear the listeners while a delivery runs; the delivery in
// progress finishes and later ones find no listener.
TEST_F(MsgModuleTest, ClearListenerDuringDelivery) {
  module->AddListener(MsgId{1}, MsgAction::Lambda([this](const std::any&) {
                        seen.push_back("first");
                        module->ClearListener();
                      }));
  module->AddListener(MsgId{1}, Record("second"));
  module->SendMsg(MsgId{1}, std::string("x"));
  module->SendMsg(MsgId{1}, std::string("y"));
  player.Tick();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second:x"}));
}

TEST_F(MsgModuleTest, ClearDropsQueueAndListeners) {
  module->AddListener(MsgId{1}, Record("a"));
  module->SendMsg(MsgId{1}, std::string("x"));
  module->Clear();
  EXPECT_TRUE(module->isMsgQueueEmpty());
  module->SendMsg(MsgId{1}, std::string("y"), true);
  EXPECT_TRUE(seen.empty());
}

// Destroy takes the module's object away at the end of the frame.
TEST_F(MsgModuleTest, DestroyRemovesTheObject) {
  platform::Ref<platform::GameObject> object(module->gameObject());
  platform::Ref<MsgModule> ref(module);
  MsgModule::Destroy(module);
  player.Tick();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(object);
}

}  // namespace
}  // namespace VardelEngine
