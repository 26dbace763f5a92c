#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/texture2d.h"
#include "support/encoded_image.h"

namespace platform {
namespace {

std::vector<std::uint8_t> Encode(int width, int height, bool jpeg) {
  return test_support::EncodeImage(width, height, jpeg ? test_support::ImageFormat::Jpeg : test_support::ImageFormat::Png);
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
  // A data chunk before the end that claims 0x6d6d6f6e bytes (found by the
  // bundle fuzzer: the decoder reserved that much before reading it).
  auto hugeChunk = png;
  const std::uint8_t chunk[] = {0x6d, 0x6d, 0x6f, 0x6e, 'I', 'D', 'A', 'T', 0, 0, 0, 0};
  hugeChunk.insert(hugeChunk.end() - 12, std::begin(chunk), std::end(chunk));
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
      std::vector<std::uint8_t>(png.begin(), png.begin() + 40),  // truncated PNG
      {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},            // BMP: not accepted
      hugeChunk,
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
