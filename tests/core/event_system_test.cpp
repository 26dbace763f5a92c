#include "core/event_system.h"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/logger_helper.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace VardelEngine {
namespace {

using IntAction = platform::Delegate<void(int)>;

class Owner : public platform::Component {
 public:
  void OnValue(int value) { seen->push_back("owner:" + std::to_string(value)); }
  std::vector<std::string>* seen = nullptr;
};

class EventSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventSystem<std::string>::logger()->write = [this](const std::string& s) { reports.push_back(s); };
  }

  IntAction Record(const std::string& tag) {
    return IntAction::Lambda([this, tag](int v) { seen.push_back(tag + ":" + std::to_string(v)); });
  }

  platform::ManualClock clock;
  platform::Player player{&clock};
  EventSystem<std::string> events;
  std::vector<std::string> seen;
  std::vector<std::string> reports;
};

// Listeners run in registration order; the same callback twice runs twice.
TEST_F(EventSystemTest, DeliversInRegistrationOrderOncePerRegistration) {
  IntAction a = Record("a");
  events.AddListener<int>("hp", a);
  events.AddListener<int>("hp", Record("b"));
  events.AddListener<int>("hp", a);
  events.Trigger<int>("hp", 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"a:7", "b:7", "a:7"}));
  events.RemoveListener<int>("hp", a);
  seen.clear();
  events.Trigger<int>("hp", 8);
  EXPECT_EQ(seen, (std::vector<std::string>{"b:8", "a:8"}));
}

// A second callback type under one id is refused; the first stays.
TEST_F(EventSystemTest, MismatchedCallbackTypeFailsAndKeepsTheFirst) {
  events.AddListener<std::any>("id", platform::Delegate<void(std::any)>::Lambda([](std::any) {}));
  try {
    events.AddListener<int>("id", Record("x"));
    FAIL() << "expected an error";
  } catch (const EventSystemError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Add event failed, Event is id. Type is Delegate<void (std::any)>, Type added is Delegate<void (int)>.");
  }
  EXPECT_EQ(events.ListenerCount("id"), 1u);
}

TEST_F(EventSystemTest, TriggerWithTheWrongParameterTypeFails) {
  events.AddListener<int>("hp", Record("a"));
  try {
    events.Trigger<std::string>("hp", "x");
    FAIL() << "expected an error";
  } catch (const EventSystemError& error) {
    EXPECT_EQ(std::string(error.what()), "wrong paramter, the type should beplatform::Delegate<void (int)>");
  }
  // The delivery mark is cleared, so removals still apply.
  events.RemoveListener<int>("hp", Record("unregistered"));
  EXPECT_EQ(events.ListenerCount("hp"), 1u);
}

// Changes to the list while an id is delivered: added listeners wait for the
// next delivery, removed ones still run this time and are gone afterwards.
TEST_F(EventSystemTest, ChangesDuringDelivery) {
  IntAction later = Record("later");
  IntAction added = Record("added");
  IntAction self;
  self = IntAction::Lambda([&](int v) {
    seen.push_back("self:" + std::to_string(v));
    events.RemoveListener<int>("hp", self);
    events.RemoveListener<int>("hp", later);
    events.AddListener<int>("hp", added);
  });
  events.AddListener<int>("hp", self);
  events.AddListener<int>("hp", later);
  events.Trigger<int>("hp", 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"self:1", "later:1"}));
  seen.clear();
  events.Trigger<int>("hp", 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"added:2"}));
}

// A listener that triggers its own id and removes listeners in the inner
// delivery: the outer walk still visits each of its listeners exactly once.
TEST_F(EventSystemTest, ReentrantTriggerKeepsTheOuterWalkInBounds) {
  IntAction b = Record("b");
  IntAction c = Record("c");
  IntAction a = IntAction::Lambda([&](int v) {
    seen.push_back("a:" + std::to_string(v));
    if (v == 1) {
      events.RemoveListener<int>("hp", b);
      events.RemoveListener<int>("hp", c);
      events.Trigger<int>("hp", 2);
    }
  });
  events.AddListener<int>("hp", a);
  events.AddListener<int>("hp", b);
  events.AddListener<int>("hp", c);
  events.Trigger<int>("hp", 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"a:1", "a:2", "b:2", "c:2", "b:1", "c:1"}));
  EXPECT_EQ(events.ListenerCount("hp"), 1u);
}

// With a logger set, the report goes to it and not to the engine log.
TEST_F(EventSystemTest, ThrowingListenerIsReportedAndTheRestRun) {
  test_support::ScopedLogCapture capture;
  events.AddListener<int>("hp", IntAction::Lambda([](int) { throw TracedError("boom"); }));
  events.AddListener<int>("hp", Record("after"));
  events.Trigger<int>("hp", 3);
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_EQ(seen, (std::vector<std::string>{"after:3"}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("boom\n", 0), 0u);
  EXPECT_GT(reports[0].size(), std::string("boom\n").size()) << "stack trace expected";
}

TEST_F(EventSystemTest, WithoutLoggerReportsGoToTheEngineLog) {
  EventSystem<std::string>::logger()->write = nullptr;
  test_support::ScopedLogCapture capture;
  events.AddListener<int>("hp", IntAction::Lambda([](int) { throw std::runtime_error("plain failure"); }));
  events.Trigger<int>("hp", 3);
  EXPECT_TRUE(capture.Contains("plain failure"));
}

// Member callbacks and closures bound to a destroyed object are skipped and
// dropped; equal member delegates remove each other.
TEST_F(EventSystemTest, DestroyedTargetsAreSkippedAndDropped) {
  auto* go = platform::GameObject::New("Owner");
  auto* owner = go->AddComponent<Owner>();
  owner->seen = &seen;
  events.AddListener<int>("hp", IntAction(owner, &Owner::OnValue));
  events.AddListener<int>("hp", IntAction::Lambda([this](int) { seen.push_back("bound"); }, owner));
  events.AddListener<int>("hp", Record("free"));
  events.Trigger<int>("hp", 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"owner:1", "bound", "free:1"}));
  platform::DestroyImmediate(go);
  seen.clear();
  events.Trigger<int>("hp", 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"free:2"}));
  EXPECT_EQ(events.ListenerCount("hp"), 1u);
}

TEST_F(EventSystemTest, RemovingUnknownCallbacksOrIdsHasNoEffect) {
  events.AddListener<int>("hp", Record("a"));
  events.RemoveListener<int>("hp", Record("never"));
  events.RemoveListener<int>("mp", Record("never"));
  events.Trigger<int>("none", 1);
  EXPECT_EQ(events.ListenerCount("hp"), 1u);
  events.Trigger<int>("hp", 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"a:1"}));
}

}  // namespace
}  // namespace VardelEngine
