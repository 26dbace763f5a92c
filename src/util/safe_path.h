// SafeJoinPath: joins a trusted folder and a relative path that came from
// outside (a server reply, a manifest, a URL) so that the result can never
// leave the folder.
//
//   auto path = VardelEngine::SafeJoinPath(cacheFolder, record.p);
//   if (!path) return;  // refused and logged
//
// The relative path is taken literally (decode URLs before). It is refused,
// with an error line "SafeJoinPath--->>" + reason, when it is empty, absolute
// ("/x"), has a ".." segment, a backslash, a drive letter or any ':' (so no
// "C:x" or URL scheme; unless the caller allows colons), a NUL or another
// control character. "." segments and
// doubled slashes are harmless and pass.
//
// Thread-safety: reentrant (logging follows LoggerHelper's rules).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system/export.h"

namespace VardelEngine {

// Whether ':' is refused. Colons::Allow is for names that only ever live on
// Linux and Android, where ':' is a plain character of a segment (the
// download cache keeps "http:/host/x" for a URL of another server).
enum class Colons { Refuse, Allow };

// Why `relativePath` is refused, or nullopt when it is safe.
VARDEL_API std::optional<std::string> UnsafePathReason(std::string_view relativePath, Colons colons = Colons::Refuse);

// `text` cut to 256 bytes with control characters as \xNN, so a log line
// naming an outside path stays one readable line.
VARDEL_API std::string PrintablePath(std::string_view text);

// trustedFolder + '/' (unless it ends in one) + relativePath, or nullopt.
VARDEL_API std::optional<std::string> SafeJoinPath(std::string_view trustedFolder, std::string_view relativePath,
                                                   Colons colons = Colons::Refuse);

}  // namespace VardelEngine
