// A 2D texture: width, height, the format code it was asked for, and RGBA32
// pixels (rows top to bottom). The desktop engine keeps every format as RGBA32
// in memory; the code is kept so callers that choose a platform format
// (DXT5 12, ASTC 8x8 51, RGBA32 4) read back what they asked for.
//
//   auto texture = platform::Texture2D::Decode(bytes.data(), bytes.size());
//   if (!texture) ...;                      // not a PNG/JPEG image
//   platform::Texture2D t(4, 4, platform::TextureFormat::DXT5, false);
//   bool ok = t.LoadImage(bytes.data(), bytes.size());  // takes the image's size
//   std::vector<std::uint8_t> png = t.EncodeToPNG();
//
// Images come from the network and from content, so they are decoded by
// libraries made for untrusted input (libpng, libjpeg-turbo); a damaged or
// crafted file is a failed load with a reason. An image with more pixels than
// maxPixels() (default 4096 x 4096) or a side longer than kMaxSide is refused
// before any pixel memory is taken. 16-bit PNG channels are scaled to 8 bits.
//
// Thread-safety: a texture is a value; decoding may run on any thread, one
// texture is used by one thread at a time. The pixel limit is atomic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/object.h"
#include "platform/system/export.h"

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

class VARDEL_API Texture2D : public Object {
 public:
  static constexpr int kMaxSide = 8192;
  static constexpr std::uint64_t kDefaultMaxPixels = 4096 * 4096;

  Texture2D(int width, int height, int format = TextureFormat::RGBA32, bool mipChain = false);

  // A new RGBA32 texture from PNG/JPEG bytes; null (and the reason in
  // `error`) when they are not a decodable image within the limits.
  static std::shared_ptr<Texture2D> Decode(const std::uint8_t* data, std::size_t size,
                                           int format = TextureFormat::RGBA32, std::string* error = nullptr);
  // True when the bytes start like a PNG or JPEG file.
  static bool LooksLikeImage(const std::uint8_t* data, std::size_t size);

  // The most pixels one decoded image may have.
  static std::uint64_t maxPixels();
  static void SetMaxPixels(std::uint64_t pixels);

  // Replaces the contents with the decoded image and takes its size; on
  // failure returns false (the reason in `error`) and leaves the texture as
  // it was.
  bool LoadImage(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);
  // The pixels as a PNG file; empty for an empty texture.
  std::vector<std::uint8_t> EncodeToPNG() const;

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
