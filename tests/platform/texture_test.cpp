/*
 * Exercises Texture2D's image decoding, loading and PNG encoding with small images held in memory.
 * Ordinary inputs come from the shared encoder, while HandmadePng assembles PNGs whose headers and
 * scanlines need not agree, so bad sizes, odd layouts and truncated pixel data can be produced at
 * will. Damaged inputs start as good encoded images and have chosen bytes changed, cut or
 * inserted. The pixel limit is static state of Texture2D shared by the tests, so a test that
 * lowers it must put it back before the next one runs.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/media/texture2d.h"
#include "support/encoded_image.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Encode(int width, int height, bool jpeg) {
  return test_support::EncodeImage(width, height,
                                   jpeg ? test_support::ImageFormat::Jpeg : test_support::ImageFormat::Png);
}

// Appends the value most significant byte first, the order PNG uses for its integers: 4097
// (0x00001001) becomes 00 00 10 01.
void PutBig32(Bytes* out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<std::uint8_t>(value >> shift));
}

void Chunk(Bytes* png, const char* type, const Bytes& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  // The length written above counts the data alone, but the checksum covers the type and the data,
  // so its start is noted after the length. An empty IEND therefore has length 0 and a checksum
  // over its four letters.
  const std::size_t start = png->size();
  png->insert(png->end(), type, type + 4);
  png->insert(png->end(), data.begin(), data.end());
  PutBig32(png, static_cast<std::uint32_t>(crc32(0, png->data() + start, static_cast<uInt>(png->size() - start))));
}

// A PNG written chunk by chunk: `rows` are the raw scanlines, each with its
// filter byte, compressed as they are.
Bytes HandmadePng(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, std::uint8_t colorType,
                  const Bytes& rows, const std::vector<std::pair<const char*, Bytes>>& before = {},
                  std::uint8_t interlace = 0) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBig32(&header, width);
  PutBig32(&header, height);
  // The two fixed zeros are the compression and filter methods, the only values PNG defines for
  // them. Bit depth and colour type go in unchecked, which lets a case ask for a depth of 7.
  header.insert(header.end(), {bitDepth, colorType, 0, 0, interlace});
  Chunk(&png, "IHDR", header);
  // The extra chunks go between IHDR and IDAT because a palette and its transparency must come
  // before the pixels that use them.
  for (const auto& [type, data] : before) Chunk(&png, type, data);
  Bytes packed(compressBound(static_cast<uLong>(rows.size())));
  // Goes in as the capacity of the buffer and comes back as the compressed size, to which the
  // buffer is then cut.
  uLongf length = packed.size();
  compress(packed.data(), &length, rows.data(), static_cast<uLong>(rows.size()));
  packed.resize(length);
  Chunk(&png, "IDAT", packed);
  Chunk(&png, "IEND", {});
  return png;
}

// Restores the default pixel limit when a test changes it.
class PixelLimit {
 public:
  // The limit is static, so it applies to every decode while this object lives. The destructor
  // sets the default, not the previous value, so two of these must not be nested.
  explicit PixelLimit(std::uint64_t pixels) { Texture2D::SetMaxPixels(pixels); }
  ~PixelLimit() { Texture2D::SetMaxPixels(Texture2D::kDefaultMaxPixels); }
};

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

// The offset of the first DHT segment's sixteen code counts.
std::size_t HuffmanCounts(const Bytes& jpeg) {
  for (std::size_t i = 2; i + 4 < jpeg.size(); ++i) {
    // Five bytes lie between the marker and the counts: two of marker, two of segment length and
    // one of table class and number. The result 0 can stand for "not found" because a match gives
    // at least 7.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4) return i + 5;
  }
  return 0;
}

TEST(Texture2D, UndecodableBytesFailWithAReasonAndLeaveTheTextureAlone) {
  const auto png = Encode(8, 8, false);
  const auto jpeg = Encode(16, 16, true);
  // A Huffman table that defines 257 codes, one more than a table can hold.
  Bytes overfullTable = jpeg;
  const std::size_t counts = HuffmanCounts(jpeg);
  ASSERT_GT(counts, 0u);
  // Eight code lengths with 32 codes each make 256, and the single code of the ninth length brings
  // the total to 257. The counts were found in the unmodified image, whose offsets the copy
  // shares.
  for (std::size_t i = 0; i < 16; ++i) overfullTable[counts + i] = i < 8 ? 32 : 0;
  overfullTable[counts + 8] = 1;
  Bytes badCrc = png;
  // The signature, chunk length and type take 16 bytes and the width four more, so byte 20 is the
  // top byte of the height. The stored checksum stays as it was and no longer matches.
  badCrc[20] ^= 0x01;  // inside IHDR
  // A data chunk that claims 0x6d6d6f6e bytes (found by the bundle fuzzer:
  // a decoder that reserves a chunk's length before reading it asks for 2 GB).
  Bytes hugeChunk = png;
  const std::uint8_t chunk[] = {0x6d, 0x6d, 0x6f, 0x6e, 'I', 'D', 'A', 'T', 0, 0, 0, 0};
  // The last 12 bytes are the IEND chunk (length, type, checksum, no data), so the false chunk
  // lands just before it, after the real pixels.
  hugeChunk.insert(hugeChunk.end() - 12, std::begin(chunk), std::end(chunk));
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"text", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
      {"bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"png cut in the header", Bytes(png.begin(), png.begin() + 40)},
      {"png cut in the pixels", Bytes(png.begin(), png.end() - 20)},
      {"png header checksum", badCrc},
      {"png zero width", HandmadePng(0, 1, 8, 6, {0, 1, 2, 3, 4})},
      {"png bad bit depth", HandmadePng(1, 1, 7, 6, {0, 1, 2, 3, 4})},
      {"png too little pixel data", HandmadePng(4, 4, 8, 6, {0, 1, 2, 3, 4})},
      {"png chunk longer than the file", hugeChunk},
      {"jpeg cut after its header", Bytes(jpeg.begin(), jpeg.begin() + 200)},
      {"jpeg cut in the pixels", Bytes(jpeg.begin(), jpeg.end() - 40)},
      {"jpeg overfull Huffman table", overfullTable},
      {"jpeg start only", {0xFF, 0xD8, 0xFF}},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Texture2D::Decode(c.bytes.data(), c.bytes.size(), TextureFormat::RGBA32, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // A fresh texture of a size unlike the encoded inputs, so a failed load that had already
    // resized it would show.
    Texture2D texture(4, 4, TextureFormat::DXT5, false);
    EXPECT_FALSE(texture.LoadImage(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(texture.width(), 4);
    EXPECT_EQ(texture.height(), 4);
  }
}

TEST(Texture2D, DecodedSizeIsBoundedByPixels) {
  PixelLimit limit(64);
  struct Case {
    int width, height;
    bool fits;
  };
  // The limit itself is allowed: 8x8 and 64x1 are exactly 64 pixels, while 65x1 is one too many.
  // Long thin images show that the product counts, not either side alone.
  for (const Case c :
       {Case{8, 8, true}, Case{64, 1, true}, Case{9, 8, false}, Case{65, 1, false}, Case{1, 65, false}}) {
    for (const bool jpeg : {false, true}) {
      const auto bytes = Encode(c.width, c.height, jpeg);
      std::string error;
      auto texture = Texture2D::Decode(bytes.data(), bytes.size(), TextureFormat::RGBA32, &error);
      EXPECT_EQ(texture != nullptr, c.fits) << c.width << "x" << c.height << (jpeg ? " jpeg" : " png");
      if (!c.fits) {
        EXPECT_NE(error.find("more pixels"), std::string::npos) << error;
      }
    }
  }
}

TEST(Texture2D, DefaultLimitRefusesAHugeImageBeforeAllocatingIt) {
  EXPECT_EQ(Texture2D::maxPixels(), 4096u * 4096u);
  // A few bytes that claim 4097 x 4096 and 8192 x 8192 pixels (of 16-bit RGBA).
  for (const auto& [width, height] : {std::pair{4097u, 4096u}, std::pair{8192u, 8192u}}) {
    // The 64 zero bytes are far less than the header promises, so decoding could not succeed
    // anyway. Checking for the pixel-limit message is what proves that the size was refused first,
    // rather than the missing data.
    const auto png = HandmadePng(width, height, 16, 6, Bytes(64, 0));
    std::string error;
    EXPECT_FALSE(Texture2D::Decode(png.data(), png.size(), TextureFormat::RGBA32, &error));
    EXPECT_NE(error.find("more pixels"), std::string::npos) << error;
  }
  // One row of this width is checked against the side limit; only some reason is required here,
  // not a particular wording.
  const auto wide = HandmadePng(Texture2D::kMaxSide + 1, 1, 8, 6, Bytes(64, 0));
  std::string error;
  EXPECT_FALSE(Texture2D::Decode(wide.data(), wide.size(), TextureFormat::RGBA32, &error));
  EXPECT_FALSE(error.empty());
}

TEST(Texture2D, EveryPngLayoutBecomesEightBitRgba) {
  struct Case {
    const char* what;
    Bytes png;
    Bytes rgba;
  };
  // Each row of input starts with filter byte 0, meaning the samples are stored unchanged.
  // Sixteen-bit samples come down to eight, so 0x1234 gives 0x12. One-bit pixels are read from the
  // high bit, so 101 gives white, black, white. Grey is copied to all three colours, and alpha is
  // 0xFF where the image has none. In the palette case the indices 1, 0 select the second colour
  // first; tRNS has one entry, so only index 0 gets alpha 0x80 and index 1 stays opaque.
  const std::vector<Case> cases = {
      {"16-bit rgba scaled to 8 bits",
       HandmadePng(2, 1, 16, 6,
                   {0, 0x80, 0x00, 0x40, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0x12, 0x34, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
       {0x80, 0x40, 0xFF, 0x80, 0x12, 0x00, 0xFF, 0xFF}},
      {"16-bit grey", HandmadePng(1, 1, 16, 0, {0, 0xFF, 0xFF}), {0xFF, 0xFF, 0xFF, 0xFF}},
      {"8-bit grey", HandmadePng(2, 1, 8, 0, {0, 0x7F, 0x10}), {0x7F, 0x7F, 0x7F, 0xFF, 0x10, 0x10, 0x10, 0xFF}},
      {"grey with alpha", HandmadePng(1, 1, 8, 4, {0, 0x20, 0x40}), {0x20, 0x20, 0x20, 0x40}},
      {"rgb", HandmadePng(1, 1, 8, 2, {0, 1, 2, 3}), {1, 2, 3, 0xFF}},
      {"1-bit grey",
       HandmadePng(3, 1, 1, 0, {0, 0b10100000}),
       {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      // Adam7 puts the first pixel in pass 1 and the second in pass 6.
      {"interlaced rgb", HandmadePng(2, 1, 8, 2, {0, 1, 2, 3, 0, 4, 5, 6}, {}, 1), {1, 2, 3, 0xFF, 4, 5, 6, 0xFF}},
      {"palette with transparency",
       HandmadePng(2, 1, 8, 3, {0, 1, 0}, {{"PLTE", {10, 20, 30, 40, 50, 60}}, {"tRNS", {0x80}}}),
       {40, 50, 60, 0xFF, 10, 20, 30, 0x80}},
  };
  for (const auto& c : cases) {
    std::string error;
    auto texture = Texture2D::Decode(c.png.data(), c.png.size(), TextureFormat::RGBA32, &error);
    ASSERT_TRUE(texture) << c.what << ": " << error;
    EXPECT_EQ(texture->pixels(), c.rgba) << c.what;
  }
}

TEST(Texture2D, EncodeToPngRoundTrips) {
  const auto jpeg = Encode(13, 7, true);
  auto texture = Texture2D::Decode(jpeg.data(), jpeg.size());
  ASSERT_TRUE(texture);
  const auto png = texture->EncodeToPNG();
  auto back = Texture2D::Decode(png.data(), png.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 13);
  EXPECT_EQ(back->height(), 7);
  // Exact equality holds although the source is a JPEG: its loss happened in the first decode, and
  // PNG keeps those decoded pixels unchanged.
  EXPECT_EQ(back->pixels(), texture->pixels());
  // A texture without pixels gives an empty result instead of a PNG with a zero size, which the
  // format does not allow.
  EXPECT_TRUE(Texture2D(0, 0).EncodeToPNG().empty());
}

}  // namespace
}  // namespace platform
