// Stack capture through the unwinder: which frames come first and how many.
#include "platform/system/stack_frames.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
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

// What a handler of SIGUSR1 saw of the stack.
void* handled[64];
int handledCount = 0;

void OnSignal(int, siginfo_t*, void* context) { handledCount = SignalStackFrames(handled, 64, context); }

__attribute__((noinline)) void RaiseInner() {
  std::raise(SIGUSR1);
  asm volatile("" ::: "memory");
}

__attribute__((noinline)) void RaiseOuter() {
  RaiseInner();
  asm volatile("" ::: "memory");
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

// The frames go on past the signal into the code that raised it, in order.
TEST(SignalStackFrames, ReachTheInterruptedCode) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  void (*volatile raiseOuter)() = &RaiseOuter;
  raiseOuter();
  sigaction(SIGUSR1, &previous, nullptr);
  std::vector<const void*> functions(static_cast<std::size_t>(handledCount));
  std::transform(handled, handled + handledCount, functions.begin(), FunctionAt);
  ASSERT_FALSE(functions.empty());
  EXPECT_EQ(functions.front(), reinterpret_cast<const void*>(&OnSignal));
  const auto inner = std::find(functions.begin(), functions.end(), reinterpret_cast<const void*>(&RaiseInner));
  ASSERT_NE(inner, functions.end());
  EXPECT_NE(std::find(inner, functions.end(), reinterpret_cast<const void*>(&RaiseOuter)), functions.end());
}

}  // namespace
}  // namespace platform::stack_probe
