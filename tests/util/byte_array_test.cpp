#include "util/byte_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>

#include "util/text_encoding.h"

namespace {

using InterMsg::ByteArray;
using Bytes = std::vector<std::uint8_t>;

// Cuts at wpos, so spare capacity behind the written bytes does not enter the comparison.
Bytes Written(const ByteArray& b) { return Bytes(b.bytes.begin(), b.bytes.begin() + b.wpos); }

TEST(ByteArrayTest, ConstructionSetsCapacityAndPositions) {
  ByteArray fresh;
  EXPECT_EQ(fresh.bytes.size(), 128u);
  EXPECT_EQ(fresh.rpos, 0);
  EXPECT_EQ(fresh.wpos, 0);
  EXPECT_EQ(ByteArray(10).bytes.size(), 10u);
  // Wrapping existing bytes puts wpos at their end: they can be read at once, and a write would
  // append after them.
  ByteArray wrapped(Bytes{1, 2, 3});
  EXPECT_EQ(wrapped.wpos, 3);
  EXPECT_EQ(wrapped.bytes.size(), 3u);
}

// Every fixed-width value is written little-endian, byte for byte.
TEST(ByteArrayTest, WritesAreLittleEndianByteExact) {
  struct Case {
    const char* name;
    void (*write)(ByteArray&);
    Bytes expected;
  };
  // Expected bytes are listed lowest first: -2 as a short is 0xFFFE and gives FE FF, and 0x12345
  // loses its top digit and gives 45 23.
  const Case cases[] = {
      {"int then short",
       [](ByteArray& b) {
         b.writeInt(1);
         b.writeShort(-2);
       },
       {0x01, 0, 0, 0, 0xFE, 0xFF}},
      {"byte keeps low 8 bits", [](ByteArray& b) { b.writeByte(0x1FF); }, {0xFF}},
      {"short keeps low 16 bits", [](ByteArray& b) { b.writeShort(0x12345); }, {0x45, 0x23}},
      {"negative int", [](ByteArray& b) { b.writeInt(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"unsigned int", [](ByteArray& b) { b.writeUnsignedInt(0xA1B2C3D4u); }, {0xD4, 0xC3, 0xB2, 0xA1}},
      {"int64", [](ByteArray& b) { b.writeInt64(0x0102030405060708LL); }, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"float 1.0", [](ByteArray& b) { b.writeFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
      {"float -2.5", [](ByteArray& b) { b.writeFloat(-2.5f); }, {0x00, 0x00, 0x20, 0xC0}},
      {"bytes range",
       [](ByteArray& b) {
         const Bytes d{9, 8, 7, 6};
         b.writeBytes(d, 1, 2);
       },
       {8, 7}},
      {"utf-8 text, no prefix or terminator",
       [](ByteArray& b) { b.writeMultiByte("h\xC3\xA9", "utf-8"); },
       {'h', 0xC3, 0xA9}},
      {"utf-16 text", [](ByteArray& b) { b.writeMultiByte("A\xE4\xB8\xAD", "unicode"); }, {0x41, 0, 0x2D, 0x4E}},
  };
  for (const auto& c : cases) {
    ByteArray b;
    c.write(b);
    EXPECT_EQ(Written(b), c.expected) << c.name;
  }
}

TEST(ByteArrayTest, ReadsDecodeWhatWasWritten) {
  ByteArray b;
  b.writeInt(1);
  b.writeShort(-2);
  b.writeByte(200);
  b.writeUnsignedInt(4000000000u);
  b.writeInt64(std::numeric_limits<std::int64_t>::min());
  b.writeFloat(3.25f);
  b.writeInt64(-1);
  EXPECT_EQ(b.readInt(), 1);
  EXPECT_EQ(b.readShort(), -2);
  EXPECT_EQ(b.readByte(), 200);
  EXPECT_EQ(b.readUnsignedInt(), 4000000000u);
  EXPECT_EQ(b.readInt64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(b.readFloat(), 3.25f);
  EXPECT_EQ(b.readUnsignedInt64(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(b.rpos, b.wpos);

  // Back to the short behind the four-byte int: the same FE FF that read as -2 is 65534 when read
  // unsigned.
  b.rpos = 4;
  EXPECT_EQ(b.readUnsignedShort(), 65534u);
}

// A read that does not fit the storage returns 0 and leaves rpos alone.
TEST(ByteArrayTest, ReadsPastCapacityReturnZeroWithoutMoving) {
  // The readers return double so that a single function type covers integers and floats; only a
  // comparison with 0 is needed.
  struct Case {
    const char* name;
    std::size_t size;
    std::int32_t rpos;
    double (*read)(ByteArray&);
  };
  const Case cases[] = {
      {"int from 3 bytes", 3, 0, [](ByteArray& b) { return double(b.readInt()); }},
      {"short at last byte", 4, 3, [](ByteArray& b) { return double(b.readShort()); }},
      {"byte at the end", 4, 4, [](ByteArray& b) { return double(b.readByte()); }},
      {"int64 from 7", 7, 0, [](ByteArray& b) { return double(b.readInt64()); }},
      {"uint64 from 7", 7, 0, [](ByteArray& b) { return double(b.readUnsignedInt64()); }},
      {"float from 3", 3, 0, [](ByteArray& b) { return double(b.readFloat()); }},
      {"negative rpos", 8, -2, [](ByteArray& b) { return double(b.readInt()); }},
      {"rpos far beyond", 8, std::numeric_limits<std::int32_t>::max(),
       [](ByteArray& b) { return double(b.readInt()); }},
      {"offset shorter than the type", 2, 1,
       [](ByteArray& b) { return double(b.ReadData(1, ByteArray::ValueType::INT)); }},
      {"negative offset", 8, 4, [](ByteArray& b) { return double(b.ReadData(-4, ByteArray::ValueType::INT)); }},
  };
  for (const auto& c : cases) {
    // Filled with a nonzero byte, so a 0 result cannot have come from the storage. The cases
    // include the largest int32 position, where adding the width in 32 bits would overflow.
    ByteArray b(Bytes(c.size, 0xAB));
    b.rpos = c.rpos;
    EXPECT_EQ(c.read(b), 0.0) << c.name;
    EXPECT_EQ(b.rpos, c.rpos) << c.name;
  }
}

TEST(ByteArrayTest, FixedReadsAreBoundedByCapacityNotWritePosition) {
  ByteArray b(8);
  // Byte 4 is the low byte of the second int. It lies beyond wpos, which is 4 after the write, yet
  // the second read returns 7.
  b.bytes[4] = 7;
  b.writeInt(5);
  EXPECT_EQ(b.readInt(), 5);
  EXPECT_EQ(b.readInt(), 7);  // spare bytes are readable
}

TEST(ByteArrayTest, GenericReadsFollowTheirType) {
  ByteArray b(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  // The signed reader does not handle the unsigned type: it returns 0 and leaves rpos where it
  // was, unlike the long and float readers below, which skip the given count even for a type they
  // do not decode.
  EXPECT_EQ(b.ReadData(2, ByteArray::ValueType::UNSIGNEDSHORT), 0);
  EXPECT_EQ(b.rpos, 0);
  EXPECT_EQ(b.ReadLongData(3, ByteArray::ValueType::INT), 0);  // wrong kind still advances
  EXPECT_EQ(b.rpos, 3);
  EXPECT_EQ(b.ReadFloatData(1, ByteArray::ValueType::BYTE), 0.0f);
  EXPECT_EQ(b.rpos, 4);
  // The skips of 3 and 1 have brought rpos to 4, where the byte 5 is stored.
  EXPECT_EQ(b.UReadData(1, ByteArray::ValueType::BYTE), 5u);
}

TEST(ByteArrayTest, ReadBytesStopsAtWritePosition) {
  ByteArray b(16);
  b.writeBytes(Bytes{1, 2, 3, 4, 5});
  Bytes out;
  b.readBytes(out, 3);
  EXPECT_EQ(out, (Bytes{1, 2, 3}));
  // Asking for more than is left gives a short result, not an error, and `out` is replaced, not
  // appended to.
  b.readBytes(out, 10);
  EXPECT_EQ(out, (Bytes{4, 5}));
  b.readBytes(out, 10);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(b.rpos, 5);
  EXPECT_THROW(b.readBytes(out, -1), std::out_of_range);
  b.wpos = 1000;  // nonsense set by a caller: clamp to the storage
  b.readBytes(out, 100);
  // From position 5 to the capacity of 16 leaves 11 bytes, whatever the 1000 in wpos says.
  EXPECT_EQ(out.size(), 11u);
  // Read position past the capacity: nothing to read, and rpos stays put.
  for (const int length : {0, 1, 100}) {
    b.rpos = 20;
    b.readBytes(out, length);
    EXPECT_TRUE(out.empty()) << length;
    EXPECT_EQ(b.rpos, 20) << length;
  }
}

TEST(ByteArrayTest, ReadMultiByteConsumesTheTerminator) {
  ByteArray b(Bytes{'a', 'b', 'c', 0, 'x'});
  EXPECT_EQ(b.readMultiByte(3, "utf-8"), "abc");
  // Three bytes were asked for, but rpos moves by four because the zero right after the text is
  // swallowed as well.
  EXPECT_EQ(b.rpos, 4);
  EXPECT_EQ(b.readMultiByte(9, "utf-8"), "x");
  ByteArray gbk(Bytes{0xD6, 0xD0});
  EXPECT_EQ(gbk.readMultiByte(2, "gb2312"), "\xE4\xB8\xAD");
  ByteArray bad(Bytes{0xFF, 'a'});
  EXPECT_EQ(bad.readMultiByte(2, "utf-8"),
            "\xEF\xBF\xBD"
            "a");
  // The two bytes are already consumed here, so the encoding name is checked even when there is
  // nothing left to decode.
  EXPECT_THROW(bad.readMultiByte(1, "no-such-charset"), VardelEngine::TextEncoding::UnknownEncodingError);
  ByteArray unread(Bytes{'a', 'b'});
  EXPECT_THROW(unread.readMultiByte(1, "no-such-charset"), VardelEngine::TextEncoding::UnknownEncodingError);
  EXPECT_EQ(unread.rpos, 0);  // a failed read consumes nothing
  EXPECT_THROW(bad.writeMultiByte("a", "no-such-charset"), VardelEngine::TextEncoding::UnknownEncodingError);
}

TEST(ByteArrayTest, SmallWritesGrowBySixtyFourBytes) {
  ByteArray b;
  for (int i = 0; i < 128; ++i) b.writeByte(i);
  EXPECT_EQ(b.bytes.size(), 128u);
  // The 129th byte no longer fits, and the storage grows from 128 to 128 + 64 = 192 instead of
  // doubling.
  b.writeByte(128);
  EXPECT_EQ(b.bytes.size(), 192u);
  EXPECT_EQ(b.bytes[127], 127);
  EXPECT_EQ(b.bytes[128], 128);

  ByteArray six(14);
  // Moves wpos by hand so that 8 more bytes need 16, two above the capacity of 14; growth gives 14
  // + 64 = 78.
  six.wpos = 8;
  six.writeInt64(-1);
  EXPECT_EQ(six.bytes.size(), 78u);
  EXPECT_EQ(six.wpos, 16);
}

TEST(ByteArrayTest, BulkWritesGrowToTheExactSize) {
  ByteArray b(4);
  b.writeShort(1);
  b.writeBytes(Bytes{1, 2, 3, 4, 5});
  // 2 bytes written plus 5 new ones make exactly 7, with no spare room as after a small write.
  EXPECT_EQ(b.bytes.size(), 7u);
  EXPECT_EQ(Written(b), (Bytes{1, 0, 1, 2, 3, 4, 5}));
}

// The source may be the buffer's own storage, which growing reallocates.
TEST(ByteArrayTest, WriteBytesAppendsItsOwnStorage) {
  ByteArray self(Bytes{1, 2, 3});
  self.writeBytes(self.bytes);
  EXPECT_EQ(Written(self), (Bytes{1, 2, 3, 1, 2, 3}));
  // Takes 4 bytes from index 1 of the six now stored, that is 2, 3, 1, 2, and appends them.
  self.writeBytes(self.bytes, 1, 4);
  EXPECT_EQ(Written(self), (Bytes{1, 2, 3, 1, 2, 3, 2, 3, 1, 2}));
}

TEST(ByteArrayTest, WriteBytesHeadPrependsInBothGrowthPaths) {
  // With 5 the two new bytes fill the storage exactly; with 16 there is room to spare.
  for (int capacity : {5, 16}) {
    ByteArray b(capacity);
    b.writeBytes(Bytes{3, 4, 5});
    b.rpos = 1;
    b.writeBytesHead(Bytes{0, 1, 2, 9}, 1, 2);
    EXPECT_EQ(Written(b), (Bytes{1, 2, 3, 4, 5})) << capacity;
    EXPECT_EQ(b.wpos, 5);
    // rpos is an index and is not shifted with the data: it pointed at 4 before the insert and
    // points at 2 after it.
    EXPECT_EQ(b.rpos, 1);
  }
  ByteArray self(Bytes{7, 8});
  self.writeBytesHead(self.bytes, 0, 2);
  EXPECT_EQ(Written(self), (Bytes{7, 8, 7, 8}));
}

TEST(ByteArrayTest, BadRangesAndPositionsAreCallerErrors) {
  const Bytes data{1, 2, 3};
  ByteArray b;
  EXPECT_THROW(b.writeBytes(data, 2, 2), std::out_of_range);
  EXPECT_THROW(b.writeBytes(data, -1, 1), std::out_of_range);
  EXPECT_THROW(b.writeBytesHead(data, 0, -1), std::out_of_range);
  EXPECT_THROW(ByteArray::ZOutput(data, 1, 3, true), std::out_of_range);
  EXPECT_THROW(ByteArray(-1), std::out_of_range);
  b.wpos = 500;
  EXPECT_THROW(b.writeInt(1), std::out_of_range);
  b.wpos = -1;
  EXPECT_THROW(b.writeBytes(data), std::out_of_range);
  // Just below zero, where a 32-bit index plus the width wraps into range.
  ByteArray full(Bytes(8, 0));
  full.wpos = -2;
  EXPECT_THROW(full.writeInt(1), std::out_of_range);
  EXPECT_EQ(full.bytes, Bytes(8, 0));
}

TEST(ByteArrayTest, CompressRoundTripIsAZlibStream) {
  Bytes input;
  for (int i = 0; i < 50000; ++i) input.push_back(static_cast<std::uint8_t>((i * 7) % 251));
  // The last argument picks the direction: true compresses, false restores the bytes. The overload
  // without it, used at the end of this test, restores straight to a string.
  const Bytes packed = ByteArray::ZOutput(input, 0, static_cast<int>(input.size()), true);
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(packed[0], 0x78);  // zlib header, 32K window
  EXPECT_EQ(packed[1], 0x9C);  // default level
  EXPECT_EQ(ByteArray::ZOutput(packed, 0, static_cast<int>(packed.size()), false), input);

  const Bytes part = ByteArray::ZOutput(input, 10, 100, true);
  EXPECT_EQ(ByteArray::ZOutput(part, 0, static_cast<int>(part.size()), false),
            Bytes(input.begin() + 10, input.begin() + 110));

  // Compressing nothing still yields a valid stream, which unpacks to nothing.
  const Bytes empty = ByteArray::ZOutput(input, 0, 0, true);
  EXPECT_TRUE(ByteArray::ZOutput(empty, 0, static_cast<int>(empty.size()), false).empty());

  const std::string text = "\xE4\xBD\xA0\xE5\xA5\xBD, zlib";
  const Bytes textPacked = ByteArray::ZOutput(Bytes(text.begin(), text.end()), 0, static_cast<int>(text.size()), true);
  EXPECT_EQ(ByteArray::ZOutput(textPacked, 0, static_cast<int>(textPacked.size())), text);
}

TEST(ByteArrayTest, CorruptOrTruncatedCompressedDataRaises) {
  const std::string text(4000, 'q');
  const Bytes packed = ByteArray::ZOutput(Bytes(text.begin(), text.end()), 0, 4000, true);
  Bytes flipped = packed;
  // Changes only the checksum's last byte. The compressed data still decodes, so only a check of
  // the trailer can notice it.
  flipped[flipped.size() - 1] ^= 0x55;  // Adler-32 trailer
  Bytes badHeader = packed;
  badHeader[0] = 0x00;
  const struct {
    const char* name;
    Bytes data;
    int count;
  } cases[] = {
      {"truncated", packed, static_cast<int>(packed.size()) - 3},
      {"checksum", flipped, static_cast<int>(flipped.size())},
      {"header", badHeader, static_cast<int>(badHeader.size())},
      {"empty", packed, 0},
      {"garbage", Bytes{1, 2, 3, 4, 5, 6}, 6},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(ByteArray::ZOutput(c.data, 0, c.count, false), InterMsg::ZlibStreamError) << c.name;
  }
}

TEST(ByteArrayTest, StreamsCopyAndShareTheArray) {
  Bytes data{0, 1, 2, 3, 4, 5};
  // The stream is a window of 3 bytes from index 2 onto the vector itself, not a copy, so the
  // vector has to outlive it.
  auto stream = ByteArray::BytesToStream(data, 2, 3);
  std::ostringstream copy;
  ByteArray::CopyStream(*stream, copy);
  EXPECT_EQ(copy.str(), std::string("\x02\x03\x04", 3));
  auto writer = ByteArray::BytesToStream(data, 0, 2);
  writer->write("\x09", 1);
  writer->flush();
  // The byte written through the stream shows up in the vector after the flush.
  EXPECT_EQ(data[0], 9);
  // 4 + 3 reaches past the 6 bytes, so the range is refused before any stream exists.
  EXPECT_THROW(ByteArray::BytesToStream(data, 4, 3), std::out_of_range);

  std::string big(10000, 'z');
  std::istringstream in(big);
  std::ostringstream out;
  ByteArray::CopyStream(in, out);
  EXPECT_EQ(out.str(), big);
}

}  // namespace
