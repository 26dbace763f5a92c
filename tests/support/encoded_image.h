// Small PNG and JPEG images made on the spot, for tests that need real
// encoded image bytes. Every test executable links this.
#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

enum class ImageFormat { Png, Jpeg };

// A width x height RGBA image with a fixed pattern, encoded as asked.
std::vector<std::uint8_t> EncodeImage(int width, int height, ImageFormat format = ImageFormat::Png);

}  // namespace test_support
