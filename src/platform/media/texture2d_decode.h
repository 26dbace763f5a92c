// The image decoders behind Texture2D: PNG through libpng, JPEG through
// libjpeg-turbo, both into top-to-bottom RGBA32 rows. Every library error
// becomes a false return with a reason, never an abort; an image with more
// than `maxPixels` pixels, or a side longer than `maxSide`, is refused before
// its pixels are allocated. 16-bit PNG channels are scaled to 8 bits.
//
// The libraries report errors by longjmp, so each decoder keeps its setjmp
// frame in C-style code with no C++ objects in it; the caller's vector is
// resized through a noexcept helper.
//
// Thread-safety: reentrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::texture_decode {

struct Limits {
  std::uint64_t maxPixels;
  int maxSide;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4
};

bool IsPng(const std::uint8_t* data, std::size_t size);
bool IsJpeg(const std::uint8_t* data, std::size_t size);

bool DecodePng(const std::uint8_t* data, std::size_t size, const Limits& limits, Image* image, std::string* error);
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, const Limits& limits, Image* image, std::string* error);

// RGBA32 rows as a PNG file; empty on failure.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* rgba, int width, int height);

// Sizes `pixels` for a width x height RGBA image; null when memory runs out.
std::uint8_t* AllocateRgba(std::vector<std::uint8_t>* pixels, std::uint32_t width, std::uint32_t height) noexcept;
// Null when the size is acceptable, else the reason.
const char* CheckSize(std::uint64_t width, std::uint64_t height, const Limits& limits);

}  // namespace platform::texture_decode
