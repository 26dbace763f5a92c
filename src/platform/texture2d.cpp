#include "platform/texture2d.h"

#include <algorithm>
#include <climits>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace platform {

// Members are initialised in declaration order, so the buffer is sized from the clamped sides, not
// the arguments: 10000 x 2 becomes 8192 x 2 with 65536 zero bytes, and a negative side gives an
// empty buffer.
Texture2D::Texture2D(int width, int height, int format, bool mipChain)
    : width_(std::clamp(width, 0, kMaxSide)),
      height_(std::clamp(height, 0, kMaxSide)),
      format_(format),
      mipChain_(mipChain),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {}

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// stb grows its buffer to a chunk's declared length before it reads the
// chunk, so a crafted length would cost gigabytes: every chunk (length, type,
// data, CRC) must fit in the bytes there are.
bool PngChunksFit(const std::uint8_t* data, std::size_t size) {
  std::size_t at = sizeof kPngSignature;
  while (size - at >= 12) {
    const std::uint32_t length = (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
                                 (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
    if (length > size - at - 12) return false;
    at += 12 + length;
  }
  return true;
}

}  // namespace

bool Texture2D::LooksLikeImage(const std::uint8_t* data, std::size_t size) {
  if (size >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + sizeof kPngSignature, data)) {
    return true;
  }
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool Texture2D::LoadImage(const std::uint8_t* data, std::size_t size) {
  if (!data || !LooksLikeImage(data, size) || size > static_cast<std::size_t>(INT_MAX)) return false;
  if (data[0] == kPngSignature[0] && !PngChunksFit(data, size)) return false;
  const int length = static_cast<int>(size);
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return false;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  stbi_uc* decoded = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (!decoded) return false;
  const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  pixels_.assign(decoded, decoded + bytes);
  stbi_image_free(decoded);
  width_ = w;
  height_ = h;
  return true;
}

std::shared_ptr<Texture2D> Texture2D::Decode(const std::uint8_t* data, std::size_t size, int format) {
  auto texture = std::make_shared<Texture2D>(0, 0, format, false);
  if (!texture->LoadImage(data, size)) return nullptr;
  return texture;
}

}  // namespace platform
