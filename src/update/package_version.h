// Package version numbers. The running package's version and the one a
// server offers are each read as one integer: every '.' removed, the rest a
// signed 32-bit decimal ("1.0.3" -> 103); a text that does not parse (empty,
// letters, beyond 32 bits) counts as 0.
//
//   GameHttpManager::CheckVersion(PackageVersion::Operand("1.0.3"), PackageVersion::Operand("1.0.4"));
//
// That rule needs every dotted part to keep its width (1.0.10 gives 1010,
// above 1.1.0's 110). A build with VARDEL_PACKAGE_VERSION_BY_PARTS=1 compares
// the dotted parts one by one instead, each read the same way; `byParts`
// starts from that setting.
//
// Thread-safety: main thread only (byParts is a process-wide setting).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/export.h"

#ifndef VARDEL_PACKAGE_VERSION_BY_PARTS
#define VARDEL_PACKAGE_VERSION_BY_PARTS 0
#endif

namespace VardelEngine::PackageVersion {

VARDEL_API inline bool byParts = VARDEL_PACKAGE_VERSION_BY_PARTS != 0;

// The text read as a signed 32-bit decimal (white space around it and one
// sign allowed); 0 when it does not parse.
VARDEL_API std::int32_t Number(std::string_view text);
// The version without its dots: the number text that is compared and logged.
VARDEL_API std::string WithoutDots(std::string_view version);
// What the comparison takes for a version: WithoutDots, or with byParts the
// dotted text itself.
VARDEL_API std::string Operand(std::string_view version);
// Negative, zero or positive as `current` is below, equal to or above
// `server`, under the rule chosen by byParts.
VARDEL_API int Compare(std::string_view current, std::string_view server);

}  // namespace VardelEngine::PackageVersion
