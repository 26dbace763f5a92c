/*
 * Checks single delegates first, then the multicast list built from them. Plain, the free handlers
 * and Listener are targets that add up what they receive, so a test can tell from the totals how
 * often each was called. FreeHandler counts in a global, which a test has to zero before it
 * invokes.
 */
#include "platform/objects/delegate.h"

#include <gtest/gtest.h>

#include "platform/objects/game_object.h"
#include "platform/objects/player.h"

namespace platform {
namespace {

int freeCalls = 0;
void FreeHandler(int value) { freeCalls += value; }
void OtherHandler(int) {}

struct Plain {
  void On(int value) { total += value; }
  void Off(int) {}
  int total = 0;
};

class Listener : public Component {
 public:
  void On(int value) { total += value; }
  int total = 0;
};

TEST(Delegate, EqualityIsSameMethodOnSameTarget) {
  Plain a, b;
  using D = Delegate<void(int)>;
  EXPECT_EQ(D(&a, &Plain::On), D(&a, &Plain::On));
  EXPECT_NE(D(&a, &Plain::On), D(&b, &Plain::On));
  EXPECT_NE(D(&a, &Plain::On), D(&a, &Plain::Off));
  EXPECT_EQ(D(&FreeHandler), D(&FreeHandler));
  EXPECT_NE(D(&FreeHandler), D(&OtherHandler));
  auto lambda = D::Lambda([](int) {});
  auto copy = lambda;
  EXPECT_EQ(lambda, copy);
  // The text of this lambda matches the first one, yet the two must differ: equality follows the
  // copied delegate, not the code.
  EXPECT_NE(lambda, D::Lambda([](int) {}));
  EXPECT_EQ(D(), D(nullptr));
  EXPECT_FALSE(D(&FreeHandler).HasTarget());
  EXPECT_EQ(D(&a, &Plain::On).Target(), &a);
}

TEST(Delegate, KnowsWhenItsEngineTargetIsDestroyed) {
  ManualClock clock;
  Player player(&clock);
  auto* listener = GameObject::New("L")->AddComponent<Listener>();
  Delegate<void(int)> d(listener, &Listener::On);
  Plain plain;
  Delegate<void(int)> p(&plain, &Plain::On);
  d(2);
  EXPECT_EQ(listener->total, 2);
  EXPECT_FALSE(d.IsTargetDestroyed());
  // From here listener must not be dereferenced, so the test asks d about its target and no longer
  // calls it.
  DestroyImmediate(listener->gameObject());
  EXPECT_TRUE(d.IsTargetDestroyed());
  EXPECT_FALSE(p.IsTargetDestroyed());
}

TEST(MulticastDelegate, AddRemoveAndInvokeInOrder) {
  Plain a;
  MulticastDelegate<void(int)> event;
  event += Delegate<void(int)>(&a, &Plain::On);
  event += Delegate<void(int)>(&FreeHandler);
  event += Delegate<void(int)>(&a, &Plain::On);
  freeCalls = 0;
  event.Invoke(1);
  EXPECT_EQ(a.total, 2);
  EXPECT_EQ(freeCalls, 1);
  // Two equal entries are in the list and one call removes one of them, so the size goes from 3 to
  // 2.
  EXPECT_TRUE(event.Remove(Delegate<void(int)>(&a, &Plain::On)));
  EXPECT_EQ(event.size(), 2u);
  EXPECT_FALSE(event.Remove(Delegate<void(int)>(&OtherHandler)));
  event -= Delegate<void(int)>(&FreeHandler);
  // The one entry left is a's, so its total goes from 2 to 3 while freeCalls stays at 1.
  event.Invoke(1);
  EXPECT_EQ(a.total, 3);
  EXPECT_EQ(freeCalls, 1);
}

}  // namespace
}  // namespace platform
