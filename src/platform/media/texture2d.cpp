#include "platform/media/texture2d.h"

#include <algorithm>
#include <atomic>

#include "platform/media/texture2d_decode.h"

namespace platform {
namespace {

std::atomic<std::uint64_t> maxPixelsSetting{Texture2D::kDefaultMaxPixels};

}  // namespace

Texture2D::Texture2D(int width, int height, int format, bool mipChain)
    : width_(std::clamp(width, 0, kMaxSide)),
      height_(std::clamp(height, 0, kMaxSide)),
      format_(format),
      mipChain_(mipChain),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {}

bool Texture2D::LooksLikeImage(const std::uint8_t* data, std::size_t size) {
  return texture_decode::IsPng(data, size) || texture_decode::IsJpeg(data, size);
}

std::uint64_t Texture2D::maxPixels() { return maxPixelsSetting.load(std::memory_order_relaxed); }

void Texture2D::SetMaxPixels(std::uint64_t pixels) { maxPixelsSetting.store(pixels, std::memory_order_relaxed); }

bool Texture2D::LoadImage(const std::uint8_t* data, std::size_t size, std::string* error) {
  const texture_decode::Limits limits{maxPixels(), kMaxSide};
  texture_decode::Image image;
  std::string reason;
  bool ok = false;
  if (texture_decode::IsPng(data, size)) {
    ok = texture_decode::DecodePng(data, size, limits, &image, &reason);
  } else if (texture_decode::IsJpeg(data, size)) {
    ok = texture_decode::DecodeJpeg(data, size, limits, &image, &reason);
  } else {
    reason = "not a PNG or JPEG image";
  }
  if (!ok) {
    if (error) *error = std::move(reason);
    return false;
  }
  width_ = image.width;
  height_ = image.height;
  pixels_ = std::move(image.rgba);
  return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  return texture_decode::EncodePng(pixels_.data(), width_, height_);
}

std::shared_ptr<Texture2D> Texture2D::Decode(const std::uint8_t* data, std::size_t size, int format,
                                             std::string* error) {
  auto texture = std::make_shared<Texture2D>(0, 0, format, false);
  if (!texture->LoadImage(data, size, error)) return nullptr;
  return texture;
}

}  // namespace platform
