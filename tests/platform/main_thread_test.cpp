#include "platform/system/main_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/objects/game_object.h"
#include "platform/objects/player.h"

namespace platform {
namespace {

// A class that says "main thread only" stops a debug build at its entry
// when a worker calls it, and names the function.
TEST(MainThreadDeathTest, AWorkerCallingAMainThreadClassStopsTheProcess) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is compiled away with NDEBUG";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Player player;
        std::thread([] { GameObject::New("made on a worker"); }).join();
      },
      "main thread only: New called from another thread .*game_object.cpp");
}

TEST(MainThreadTest, ThePlayersThreadPasses) {
  Player player;
  CheckMainThread();
  EXPECT_NE(GameObject::New("made on the main thread"), nullptr);
}

}  // namespace
}  // namespace platform
