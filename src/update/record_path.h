// The rule a manifest record's logical path `p` must meet before anything
// joins it to a folder: "/"-separated segments, none empty, "." or "..", and
// none holding '\', ':' or a control character. Stricter than SafeJoinPath,
// which callers still use for the join itself.
//
// Thread-safety: stateless.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/safe_path.h"  // PrintablePath, for the log lines of refused records

namespace VardelEngine {

// Why `p` is refused, or nullopt when it is a clean relative path.
std::optional<std::string> UnsafeRecordPathReason(std::string_view p);

}  // namespace VardelEngine
