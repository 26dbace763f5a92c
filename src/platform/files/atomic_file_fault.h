// Test seam of AtomicWriteFile, AtomicFile and BackgroundWriter: a hook asked before each step that can fail
// on a full or broken disk, so tests can fail the k-th write, fsync, rename or
// folder fsync with an errno of their choice. Unset (the default) it costs one
// atomic load per step.
//
//   int seen = 0;
//   platform::SetAtomicFileFault([&](platform::AtomicFileStep) { return ++seen == 3 ? ENOSPC : 0; });
//   ...
//   platform::SetAtomicFileFault(nullptr);
//
// Thread-safety: it may be set at any time; the hook itself is called from
// whichever thread writes, so what it captures must be safe to share.
#pragma once

#include <functional>

namespace platform {

// BatchSync: each file or folder sync of BackgroundWriter.
enum class AtomicFileStep { Write, Sync, Rename, SyncFolder, BatchSync };

const char* AtomicFileStepName(AtomicFileStep step);

// The errno the step fails with, or 0 to let it run.
using AtomicFileFault = std::function<int(AtomicFileStep)>;

// Null removes the hook.
void SetAtomicFileFault(AtomicFileFault fault);

// What the hook answers for `step` (0 without a hook).
int AtomicFileFaultFor(AtomicFileStep step);

}  // namespace platform
