#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <string>
#include <vector>

#include "platform/texture2d.h"

namespace platform {
namespace {

std::vector<std::uint8_t> Encode(int width, int height, bool jpeg) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : i * 13);
  std::vector<std::uint8_t> out;
  auto sink = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  if (jpeg) {
    stbi_write_jpg_to_func(sink, &out, width, height, 4, pixels.data(), 90);
  } else {
    stbi_write_png_to_func(sink, &out, width, height, 4, pixels.data(), width * 4);
  }
  return out;
}

TEST(Texture2D, DecodesPngAndJpegIntoRgba) {
  for (const bool jpeg : {false, true}) {
    const auto bytes = Encode(7, 3, jpeg);
    auto texture = Texture2D::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(texture) << (jpeg ? "jpeg" : "png");
    EXPECT_EQ(texture->width(), 7);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_EQ(texture->format(), TextureFormat::RGBA32);
    EXPECT_EQ(texture->pixels().size(), 7u * 3u * 4u);
  }
}

TEST(Texture2D, LoadImageTakesTheImageSizeAndKeepsTheRequestedFormat) {
  Texture2D texture(4, 4, TextureFormat::ASTC_8x8, false);
  const auto bytes = Encode(9, 5, false);
  ASSERT_TRUE(texture.LoadImage(bytes.data(), bytes.size()));
  EXPECT_EQ(texture.width(), 9);
  EXPECT_EQ(texture.height(), 5);
  EXPECT_EQ(texture.format(), TextureFormat::ASTC_8x8);
}

TEST(Texture2D, UndecodableBytesFailAndLeaveTheTextureAlone) {
  auto png = Encode(8, 8, false);
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
      std::vector<std::uint8_t>(png.begin(), png.begin() + 40),  // truncated PNG
      {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // BMP: not accepted
  };
  for (const auto& bytes : cases) {
    EXPECT_FALSE(Texture2D::Decode(bytes.data(), bytes.size()));
    Texture2D texture(4, 4, TextureFormat::DXT5, false);
    EXPECT_FALSE(texture.LoadImage(bytes.data(), bytes.size()));
    EXPECT_EQ(texture.width(), 4);
    EXPECT_EQ(texture.height(), 4);
  }
}

}  // namespace
}  // namespace platform
