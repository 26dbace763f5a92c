// Replaces a file so that readers see either the old bytes or the new ones,
// never a half-written file: the bytes go to a temporary file in the same
// folder, which is fsynced, renamed over the target, and the folder fsynced.
//
// Thread-safety: safe from any thread for different targets.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Creates missing parent folders. On failure returns false, leaves the old
// file as it was, removes the temporary file and sets `error` (if given) to a
// readable reason.
bool AtomicWriteFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace platform
