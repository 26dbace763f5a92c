// Sweeps the temporary files that a killed atomic write (platform/atomic_file.h)
// leaves behind, so they never pile up in the data folder.
//
// Thread-safety: call while nothing of this process writes into the folder
// with another process's temporary names (temporaries of this process are
// left alone: a worker thread may be writing one).
#pragma once

#include <string>
#include <string_view>

namespace VardelEngine {

// True for a file name the atomic-write helper gives its temporaries.
bool IsAtomicWriteTemporary(std::string_view fileName);

// Removes every stale temporary below `folder` (symbolic links are not
// followed); returns how many went. Each removal is logged.
int SweepAtomicWriteTemporaries(const std::string& folder);

}  // namespace VardelEngine
