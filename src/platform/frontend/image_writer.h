// Writes RGBA pixels (rows top to bottom) as PNG or JPEG files: screenshots
// and pictures the demo makes for itself.
//
// Thread-safety: pure functions over the file system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ImageWriter {

// False when the file cannot be written or the size does not match.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);
bool WriteJpeg(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, int quality = 90);

}  // namespace platform::ImageWriter
