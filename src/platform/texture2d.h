// A 2D texture: width, height, the format code it was asked for, and RGBA32
// pixels (rows top to bottom). The desktop engine keeps every format as RGBA32
// in memory; the code is kept so callers that choose a platform format
// (DXT5 12, ASTC 8x8 51, RGBA32 4) read back what they asked for.
//
//   auto texture = platform::Texture2D::Decode(bytes.data(), bytes.size());
//   if (!texture) ...;                      // not a PNG/JPEG image
//   platform::Texture2D t(4, 4, platform::TextureFormat::DXT5, false);
//   bool ok = t.LoadImage(bytes.data(), bytes.size());  // takes the image's size
//
// Only PNG and JPEG are decoded (stb_image); an image wider or taller than
// kMaxSide is refused rather than allocated.
//
// Thread-safety: a texture is a value; decoding may run on any thread, one
// texture is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/object.h"

namespace platform {

namespace TextureFormat {
inline constexpr int Alpha8 = 1;
inline constexpr int RGB24 = 3;
inline constexpr int RGBA32 = 4;
inline constexpr int ARGB32 = 5;
inline constexpr int DXT1 = 10;
inline constexpr int DXT5 = 12;
inline constexpr int ASTC_8x8 = 51;
}  // namespace TextureFormat

class Texture2D : public Object {
 public:
  static constexpr int kMaxSide = 8192;

  Texture2D(int width, int height, int format = TextureFormat::RGBA32, bool mipChain = false);

  // A new RGBA32 texture from PNG/JPEG bytes; null when they are not a
  // decodable image.
  static std::shared_ptr<Texture2D> Decode(const std::uint8_t* data, std::size_t size,
                                           int format = TextureFormat::RGBA32);
  // True when the bytes start like a PNG or JPEG file.
  static bool LooksLikeImage(const std::uint8_t* data, std::size_t size);

  // Replaces the contents with the decoded image and takes its size; on
  // failure returns false and leaves the texture as it was.
  bool LoadImage(const std::uint8_t* data, std::size_t size);

  int width() const { return width_; }
  int height() const { return height_; }
  int format() const { return format_; }
  bool mipChain() const { return mipChain_; }
  // width * height * 4 bytes.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

 private:
  int width_;
  int height_;
  int format_;
  bool mipChain_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace platform
