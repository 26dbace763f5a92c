#include "platform/system/stack_frames.h"

#include <fcntl.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#if defined(__arm__)
#include <ucontext.h>

#include <algorithm>
#include <cstring>
#endif

namespace platform {
namespace {

struct Walk {
  void** frames;
  int capacity;
  int skip;
  int count;
  std::uintptr_t interruptedPc = 0;
  bool reachedInterrupted = false;
  std::uintptr_t lastSp = 0;
};

_Unwind_Reason_Code OnFrame(_Unwind_Context* context, void* arg) {
  auto* walk = static_cast<Walk*>(arg);
  const std::uintptr_t ip = _Unwind_GetIP(context);
  if (ip == 0) return _URC_END_OF_STACK;
#if defined(__arm__)
  walk->lastSp = _Unwind_GetGR(context, 13);
#endif
  if (walk->skip > 0) {
    --walk->skip;
    return _URC_NO_REASON;
  }
  if (walk->count == walk->capacity) return _URC_END_OF_STACK;
  if (ip == walk->interruptedPc) walk->reachedInterrupted = true;
  walk->frames[walk->count++] = reinterpret_cast<void*>(ip);
  return _URC_NO_REASON;
}

#if defined(__arm__)
struct Span {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

constexpr int kMaxCodeSpans = 512;
constexpr std::uintptr_t kScanWindow = 64 * 1024;

constexpr int kMaxStackSpans = 16;

struct Mappings {
  Span code[kMaxCodeSpans];
  int codeCount = 0;
  // Anonymous memory in reach of the scan: stacks are such memory.
  Span stack[kMaxStackSpans];
  int stackCount = 0;
};

std::uintptr_t ParseHex(const char*& text) {
  std::uintptr_t value = 0;
  for (;; ++text) {
    const char c = *text;
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<std::uintptr_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + static_cast<std::uintptr_t>(c - 'a' + 10);
    } else {
      return value;
    }
  }
}

// "begin-end perms offset dev inode ...": readable code, and readable
// anonymous memory from sp up to the scan's reach. A stack that overflowed
// leaves sp below its own mapping: that mapping is still in reach.
void TakeMapping(const char* line, std::uintptr_t sp, Mappings& out) {
  Span span;
  span.begin = ParseHex(line);
  if (*line++ != '-') return;
  span.end = ParseHex(line);
  if (*line++ != ' ' || std::strlen(line) < 5 || line[0] != 'r') return;
  if (line[2] == 'x' && out.codeCount < kMaxCodeSpans) out.code[out.codeCount++] = span;
  const char* rest = line + 4;
  if (*rest++ != ' ') return;
  ParseHex(rest);  // offset
  if (*rest++ != ' ') return;
  rest = std::strchr(rest, ' ');  // past the device
  if (!rest || rest[1] != '0' || (rest[2] != ' ' && rest[2] != '\0')) return;
  if (span.end <= sp || out.stackCount == kMaxStackSpans) return;
  if (span.begin > sp && span.begin - sp >= kScanWindow) return;
  out.stack[out.stackCount++] = span;
}

void ReadMappings(std::uintptr_t sp, Mappings& out) {
  struct Reading {
    std::uintptr_t sp;
    Mappings* out;
  } reading{sp, &out};
  ForEachMappingLine(
      [](const char* line, void* context) {
        auto* r = static_cast<Reading*>(context);
        TakeMapping(line, r->sp, *r->out);
      },
      &reading);
}

// A return address points just past a call: BL or BLX (immediate or
// register), in Thumb (odd address) or ARM code. The bytes before it are read
// only inside the readable mapping that holds it.
bool FollowsCall(std::uintptr_t address, const Mappings& mappings) {
  const std::uintptr_t at = address & ~std::uintptr_t{1};
  for (int i = 0; i < mappings.codeCount; ++i) {
    const Span& span = mappings.code[i];
    if (at < span.begin + 4 || at > span.end) continue;
    if (address & 1) {
      std::uint16_t call[2];
      std::memcpy(call, reinterpret_cast<const void*>(at - 4), sizeof(call));
      if ((call[1] & 0xff87U) == 0x4780U) return true;
      return (call[0] & 0xf800U) == 0xf000U && (call[1] & 0xc000U) == 0xc000U;
    }
    if (at & 3) return false;
    std::uint32_t call = 0;
    std::memcpy(&call, reinterpret_cast<const void*>(at - 4), sizeof(call));
    return (call & 0x0f000000U) == 0x0b000000U || (call & 0xfe000000U) == 0xfa000000U ||
           (call & 0x0ffffff0U) == 0x012fff30U;
  }
  return false;
}

// What the unwinder could not walk, guessed from the stack's words: each one
// that could be a return address, innermost first.
int ScanForReturns(std::uintptr_t sp, void** frames, int capacity) {
  if (capacity <= 0) return 0;
  static Mappings mappings;  // too big for a spare signal stack
  mappings = Mappings{};
  ReadMappings(sp, mappings);
  const std::uintptr_t reach = sp + std::min(kScanWindow, UINTPTR_MAX - sp);
  int count = 0;
  for (int i = 0; i < mappings.stackCount && count < capacity; ++i) {
    const std::uintptr_t begin = std::max(sp, mappings.stack[i].begin);
    const std::uintptr_t end = std::min(reach, mappings.stack[i].end);
    for (std::uintptr_t slot = (begin + 3) & ~std::uintptr_t{3}; slot + 4 <= end && count < capacity; slot += 4) {
      std::uint32_t word = 0;
      std::memcpy(&word, reinterpret_cast<const void*>(slot), sizeof(word));
      if (FollowsCall(word, mappings)) frames[count++] = reinterpret_cast<void*>(word & ~std::uint32_t{1});
    }
  }
  return count;
}
#endif

}  // namespace

void ForEachMappingLine(void (*each)(const char* line, void* context), void* context) {
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0) return;
  char buffer[4096];
  char line[512];
  std::size_t length = 0;
  for (;;) {
    const ssize_t n = read(maps, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') {
        if (length + 1 < sizeof(line)) line[length++] = buffer[i];
        continue;
      }
      line[length] = '\0';
      length = 0;
      each(line, context);
    }
  }
  close(maps);
}

// Not inlined: the first frame the unwinder reports is this one.
__attribute__((noinline)) int StackFrames(void** frames, int capacity, int skip) {
  Walk walk{frames, capacity, skip + 1, 0};
  _Unwind_Backtrace(OnFrame, &walk);
  return walk.count;
}

__attribute__((noinline)) int SignalStackFrames(void** frames, int capacity, const void* context) {
  Walk walk{frames, capacity, 1, 0};
#if defined(__arm__)
  const auto& interrupted = static_cast<const ucontext_t*>(context)->uc_mcontext;
  walk.interruptedPc = interrupted.arm_pc & ~1UL;
#endif
  _Unwind_Backtrace(OnFrame, &walk);
#if defined(__arm__)
  // The walk ends at the first function without unwind tables, which on
  // 32-bit ARM may be the code that crashed or the C library under it.
  std::uintptr_t sp = walk.lastSp;
  if (!walk.reachedInterrupted) {
    if (walk.count < capacity) frames[walk.count++] = reinterpret_cast<void*>(walk.interruptedPc);
    sp = interrupted.arm_sp;
  }
  walk.count += ScanForReturns(sp, frames + walk.count, capacity - walk.count);
#else
  (void)context;
#endif
  return walk.count;
}

}  // namespace platform
