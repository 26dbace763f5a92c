// How many bytes the file system of a folder still gives this process, asked
// before a content update starts so a disk too small for it gives a clear
// dialog instead of a half-written update. The probe is replaceable, so a
// test can make the data folder look nearly full:
//
//   VardelEngine::SetFreeSpaceProbe([](const std::string&) { return std::uint64_t{4096}; });
//   ...
//   VardelEngine::SetFreeSpaceProbe(nullptr);  // the file system's answer again
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/system/export.h"

namespace VardelEngine {

// Free bytes for `folder`, or nullopt when they cannot be told.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& folder)>;

// Null restores the default probe (std::filesystem::space, bytes available
// to an unprivileged writer).
VARDEL_API void SetFreeSpaceProbe(FreeSpaceProbe probe);

// Asks the current probe. The default one logs why it cannot tell.
VARDEL_API std::optional<std::uint64_t> FreeSpaceOf(const std::string& folder);

}  // namespace VardelEngine
