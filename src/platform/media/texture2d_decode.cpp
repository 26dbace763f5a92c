#include "platform/media/texture2d_decode.h"

#include <new>

namespace platform {
namespace texture_decode {

const char* CheckSize(std::uint64_t width, std::uint64_t height, const Limits& limits) {
  if (width == 0 || height == 0) return "image has no pixels";
  if (width > static_cast<std::uint64_t>(limits.maxSide) || height > static_cast<std::uint64_t>(limits.maxSide)) {
    return "image side longer than the texture limit";
  }
  if (width * height > limits.maxPixels) return "image has more pixels than the texture limit";
  return nullptr;
}

std::uint8_t* AllocateRgba(std::vector<std::uint8_t>* pixels, std::uint32_t width, std::uint32_t height) noexcept {
  try {
    pixels->resize(std::size_t{width} * std::size_t{height} * 4);
    return pixels->data();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace texture_decode

}  // namespace platform
