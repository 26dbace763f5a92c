// InterMsg::ByteArray: a growable byte buffer with independent read and write
// positions for byte-level messages. Every multi-byte value is little-endian
// with no tags, length prefixes or alignment; floats are IEEE 754 single.
//
//   InterMsg::ByteArray out;
//   out.writeInt(1);
//   out.writeShort(-2);                 // bytes 01 00 00 00 FE FF
//   InterMsg::ByteArray in(out.bytes);  // wpos = 128 here: the whole storage
//   int a = in.readInt();
//
// The fields are public, as callers of this codec expect; every operation
// checks them before touching the storage, so positions set to nonsense give
// a zero/empty read or std::out_of_range on write, never an access outside
// `bytes`.
//
// Bounds: fixed-width reads are bounded by the capacity (bytes.size()), not by
// wpos; a read that does not fit returns 0 and leaves rpos unchanged.
// readBytes/readMultiByte are bounded by wpos and return what is there.
// Negative lengths or offsets, and ranges outside a given array, throw
// std::out_of_range. Corrupt or truncated compressed data throws
// ZlibStreamError. An unknown encoding name throws
// VardelEngine::TextEncoding::UnknownEncodingError.
//
// Thread-safety: none; one instance belongs to one thread at a time. The
// static operations are reentrant.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace InterMsg {

// The zlib stream error: compressed input that is corrupt or ends early.
class ZlibStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteArray {
 public:
  enum class ValueType : std::int32_t { UNSIGNEDSHORT = 0, SHORT = 1, BYTE = 2, INT = 3, INT64 = 4, FLOAT = 5 };

  ByteArray();
  explicit ByteArray(int length);
  // Takes `bs` over as the storage; wpos = its length.
  explicit ByteArray(std::vector<std::uint8_t> bs);

  std::int32_t readByte();
  std::int32_t readShort();
  std::uint32_t readUnsignedShort();
  std::int32_t readInt();
  std::uint32_t readUnsignedInt();
  std::int64_t readInt64();
  std::uint64_t readUnsignedInt64();
  float readFloat();
  // Up to `length` bytes, fewer when wpos comes first.
  void readBytes(std::vector<std::uint8_t>& out, int length);
  // Decodes up to `length` bytes and consumes one more (a terminator).
  std::string readMultiByte(int length, std::string_view charSet);

  // `offset` is the number of bytes the value occupies (rpos advances by it).
  std::int32_t ReadData(int offset, ValueType type);
  std::uint32_t UReadData(int offset, ValueType type);
  std::int64_t ReadLongData(int offset, ValueType type);
  float ReadFloatData(int offset, ValueType type);

  void writeByte(int num);
  void writeShort(int num);
  void writeInt(int num);
  void writeUnsignedInt(std::uint32_t num);
  void writeInt64(std::int64_t num);
  void writeFloat(float num);
  void writeBytes(std::span<const std::uint8_t> data);
  void writeBytes(std::span<const std::uint8_t> data, int offset, int length);
  // The text in `charSet`, without length prefix or terminator.
  void writeMultiByte(std::string_view text, std::string_view charSet);
  // Inserts data[offset, offset+length) in front of the content; rpos stays.
  void writeBytesHead(std::span<const std::uint8_t> data, int offset, int length);

  // zlib stream (RFC 1950, default level) of _bytes[offset, offset+count) when
  // `compress`, else its decompression.
  static std::vector<std::uint8_t> ZOutput(std::span<const std::uint8_t> _bytes, int offset, int count, bool compress);
  // Decompression decoded as UTF-8 text.
  static std::string ZOutput(std::span<const std::uint8_t> _bytes, int offset, int count);
  // Copies `input` to `output` in chunks of at most 4096 bytes.
  static void CopyStream(std::istream& input, std::ostream& output);
  // A fixed-size stream over data[pos, pos+length); `data` must outlive it.
  static std::unique_ptr<std::iostream> BytesToStream(std::span<std::uint8_t> data, int pos, int length);

  std::vector<std::uint8_t> bytes;
  std::int32_t rpos = 0;
  std::int32_t wpos = 0;

 private:
  // Start of `width` readable bytes at rpos within the capacity, or null.
  const std::uint8_t* ReadSpot(int offset, int width) const;
  bool ReadSmallBits(int offset, ValueType type, std::uint32_t* bits, int* width);
  std::uint8_t* WriteSpot(int width);
};

}  // namespace InterMsg
