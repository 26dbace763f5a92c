/*
 * Fills an RGBA buffer with a repeatable opaque pattern and lets stb_image_write append the
 * encoded bytes to a vector through a callback.
 */
#include "support/encoded_image.h"

#include <stb_image_write.h>

namespace test_support {

std::vector<std::uint8_t> EncodeImage(int width, int height, ImageFormat format) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
  // The narrowing cast wraps at 256: byte 20 is 260, stored as 4, while each fourth byte stays 255
  // for full alpha.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : i * 13);
  std::vector<std::uint8_t> out;
  auto sink = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  if (format == ImageFormat::Jpeg) {
    stbi_write_jpg_to_func(sink, &out, width, height, 4, pixels.data(), 90);
  } else {
    stbi_write_png_to_func(sink, &out, width, height, 4, pixels.data(), width * 4);
  }
  return out;
}

}  // namespace test_support
