// Checks that bytes are a whole shared library for this machine before the
// dynamic loader maps them: it trusts the headers, and a segment that reaches
// past the end of a memory file faults on first touch instead of failing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Empty when the image is a complete ELF shared object for this machine;
// otherwise why not.
std::string CheckSharedObjectImage(std::span<const std::uint8_t> image);

}  // namespace platform
