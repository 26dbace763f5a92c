// Replaces a file so that readers see either the old bytes or the new ones,
// never a half-written file: the bytes go to a temporary file in the same
// folder, which is fsynced, renamed over the target, and the folder fsynced.
//
// Temporary names do not grow with the target's name (a legal 255-byte name
// still has room): ".vardel-tmp-" + a token of this process + "-" + a
// counter. A write killed half-way leaves such a file behind; sweepers find
// them with IsAtomicTempName, or remove them with RemoveStaleAtomicTemps.
//
// Thread-safety: safe from any thread for different targets.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Creates missing parent folders. On failure returns false, removes the
// temporary file and sets `error` (if given) to a readable reason; the target
// keeps its old bytes, except when only the last step (the folder's fsync)
// failed: then it holds the complete new bytes, which a crash may still undo.
// Tests fail single steps through atomic_file_fault.h.
bool AtomicWriteFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Whether `fileName` (a name, not a path) is a temporary file of
// AtomicWriteFile, from this process or another.
bool IsAtomicTempName(std::string_view fileName);

// Removes, below `folder` (sub-folders included), every temporary file of
// AtomicWriteFile that another process left; this process's own may be in
// the middle of a write and stay. Returns how many went; a missing folder is
// no error.
std::size_t RemoveStaleAtomicTemps(const std::string& folder);

// A write past the file-size limit (RLIMIT_FSIZE) then fails with EFBIG, and
// is reported like a full disk, instead of killing the process with SIGXFSZ.
// The player calls it at start.
void IgnoreFileSizeSignal();

}  // namespace platform
