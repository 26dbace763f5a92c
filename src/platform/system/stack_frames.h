// Return addresses on the calling thread's stack, read by the compiler's own
// unwinder (_Unwind_Backtrace: libgcc's, or the NDK's libunwind); Bionic has
// backtrace() only from API 33.
//
// Thread-safety: reentrant. Async-signal-safe in practice once called outside
// a handler first: the unwinder then needs no allocation of its own.
#pragma once

namespace platform {

// Fills `frames` innermost first, leaving out this function and the `skip`
// frames above it (0 starts with its caller), and returns how many it filled.
int StackFrames(void** frames, int capacity, int skip = 0);

// The same from a handler of a fatal signal, starting with the handler's
// frames; `context` is the handler's third argument. On 32-bit ARM, where the
// C library has unwind tables for some functions only (not abort()), the
// frames the unwinder cannot reach are guessed from the interrupted stack:
// each word that points just past a call in code. Async-signal-safe (the
// mappings come from /proc/self/maps by system calls); one caller at a time.
int SignalStackFrames(void** frames, int capacity, const void* context);

// Calls `each` with every line of /proc/self/maps, without its newline (a
// line past 511 bytes is cut). System calls only: async-signal-safe.
void ForEachMappingLine(void (*each)(const char* line, void* context), void* context);

}  // namespace platform
