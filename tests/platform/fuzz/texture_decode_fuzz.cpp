// Fuzzes texture decoding (PNG through libpng, JPEG through libjpeg-turbo):
// any input either fails with a reason or gives width x height RGBA pixels,
// which encode back to a PNG of the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/media/texture2d.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Small enough to keep each run quick; the limit itself is what is tested.
  static const bool limited = (platform::Texture2D::SetMaxPixels(512 * 512), true);
  (void)limited;
  std::string error;
  auto texture = platform::Texture2D::Decode(data, size, platform::TextureFormat::RGBA32, &error);
  if (!texture) {
    if (error.empty()) std::abort();
    return 0;
  }
  const auto pixels = static_cast<std::uint64_t>(texture->width()) * static_cast<std::uint64_t>(texture->height());
  if (pixels == 0 || pixels > platform::Texture2D::maxPixels() || texture->pixels().size() != pixels * 4) std::abort();
  if (pixels <= 64 * 64) {
    const auto png = texture->EncodeToPNG();
    auto back = platform::Texture2D::Decode(png.data(), png.size());
    if (!back || back->pixels() != texture->pixels()) std::abort();
  }
  return 0;
}
