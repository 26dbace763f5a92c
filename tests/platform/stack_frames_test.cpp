// Stack capture through the unwinder: which frames come first and how many.
#include "platform/system/stack_frames.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

namespace platform::stack_probe {

// Exported (the test program exports its symbols) so that dladdr names them.
__attribute__((noinline)) std::vector<void*> Innermost(int skip, int capacity) {
  std::vector<void*> frames(static_cast<std::size_t>(capacity));
  frames.resize(static_cast<std::size_t>(StackFrames(frames.data(), capacity, skip)));
  asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
  return frames;
}

__attribute__((noinline)) std::vector<void*> Middle(int skip, int capacity) {
  auto frames = Innermost(skip, capacity);
  asm volatile("" ::: "memory");
  return frames;
}

__attribute__((noinline)) std::vector<void*> Outer(int skip, int capacity) {
  auto frames = Middle(skip, capacity);
  asm volatile("" ::: "memory");
  return frames;
}

namespace {

// Called through a pointer the optimiser cannot see through, so that it makes
// no specialised local copy of the chain (which dladdr could not name).
std::vector<void*> (*volatile outer)(int, int) = &Outer;

const void* FunctionAt(void* address) {
  Dl_info info{};
  return ::dladdr(address, &info) ? info.dli_saddr : nullptr;
}

TEST(StackFrames, StartAtTheCallerLessTheFramesSkipped) {
  const void* chain[] = {reinterpret_cast<void*>(&Innermost), reinterpret_cast<void*>(&Middle),
                         reinterpret_cast<void*>(&Outer)};
  for (int skip = 0; skip < 3; ++skip) {
    SCOPED_TRACE(skip);
    const auto frames = outer(skip, 64);
    ASSERT_GE(frames.size(), static_cast<std::size_t>(3 - skip));
    for (int i = skip; i < 3; ++i) EXPECT_EQ(FunctionAt(frames[static_cast<std::size_t>(i - skip)]), chain[i]);
  }
}

TEST(StackFrames, StopAtTheCapacity) {
  EXPECT_EQ(outer(0, 2).size(), 2U);
  EXPECT_EQ(outer(0, 0).size(), 0U);
  // Far more than the stack holds: it ends where the stack does.
  const auto all = outer(0, 4096);
  EXPECT_GT(all.size(), 3U);
  EXPECT_LT(all.size(), 4096U);
}

}  // namespace
}  // namespace platform::stack_probe
