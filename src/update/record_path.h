// The rules a manifest record meets before it is used. Its logical path `p` before anything
// must be, before anything joins it to a folder: "/"-separated segments, none empty, "." or "..", and
// none holding '\', ':' or a control character. Stricter than SafeJoinPath,
// which callers still use for the join itself.
//
// Thread-safety: stateless.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/safe_path.h"  // PrintablePath, for the log lines of refused records

namespace VardelEngine {

// Why `p` is refused, or nullopt when it is a clean relative path.
std::optional<std::string> UnsafeRecordPathReason(std::string_view p);

// Why a record's size `s` is refused (negative, or past what a record can
// hold), or nullopt.
std::optional<std::string> UnsafeRecordSizeReason(std::int64_t s);

}  // namespace VardelEngine
