#include "platform/system/stack_frames.h"

#include <unwind.h>

#include <cstdint>

namespace platform {
namespace {

struct Walk {
  void** frames;
  int capacity;
  int skip;
  int count;
};

_Unwind_Reason_Code OnFrame(_Unwind_Context* context, void* arg) {
  auto* walk = static_cast<Walk*>(arg);
  const std::uintptr_t ip = _Unwind_GetIP(context);
  if (ip == 0) return _URC_END_OF_STACK;
  if (walk->skip > 0) {
    --walk->skip;
    return _URC_NO_REASON;
  }
  if (walk->count == walk->capacity) return _URC_END_OF_STACK;
  walk->frames[walk->count++] = reinterpret_cast<void*>(ip);
  return _URC_NO_REASON;
}

}  // namespace

// Not inlined: the first frame the unwinder reports is this one.
__attribute__((noinline)) int StackFrames(void** frames, int capacity, int skip) {
  Walk walk{frames, capacity, skip + 1, 0};
  _Unwind_Backtrace(OnFrame, &walk);
  return walk.count;
}

}  // namespace platform
