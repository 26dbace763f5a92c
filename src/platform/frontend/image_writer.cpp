/*
 * Both writers check that the buffer holds exactly one picture of the given size before
 * stb_image_write turns it into a file.
 */
#include "platform/frontend/image_writer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace platform::ImageWriter {
namespace {

bool Fits(int width, int height, const std::vector<std::uint8_t>& rgba) {
  // The cast comes first so that the whole product is computed in size_t. A 2 x 3 picture needs
  // exactly 24 bytes.
  return width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  return Fits(width, height, rgba) && stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

bool WriteJpeg(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, int quality) {
  return Fits(width, height, rgba) && stbi_write_jpg(path.c_str(), width, height, 4, rgba.data(), quality) != 0;
}

}  // namespace platform::ImageWriter
