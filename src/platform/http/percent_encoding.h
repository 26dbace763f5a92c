// Percent-encoding: every byte a rule does not keep becomes %XX (upper-case
// hex), byte by byte, so multi-byte UTF-8 travels as several %XX.
//
//   PercentEncode("a b/ü", IsUnreserved)   // "a%20b%2F%C3%BC"
//
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace platform {

using KeepByte = bool (*)(unsigned char byte);

std::string PercentEncode(std::string_view text, KeepByte keep);

// RFC 3986's unreserved characters: letters, digits, '-', '.', '_', '~'.
bool IsUnreserved(unsigned char byte);

}  // namespace platform
