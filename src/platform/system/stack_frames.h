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

}  // namespace platform
