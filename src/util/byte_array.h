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

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/system/export.h"

namespace InterMsg {

// The zlib stream error: compressed input that is corrupt or ends early.
class VARDEL_API ZlibStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VARDEL_API ByteArray {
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
  // Grows the storage (or throws) when `width` bytes do not fit at wpos.
  std::uint8_t* WriteSpot(int width);

  // Inline fast paths of the fixed-width reads and writes: the common case
  // (the value fits) stays in the caller; anything else takes the checked
  // out-of-line path above, so the results are the same either way.
  template <class T>
  bool FastRead(T* value);
  template <class T>
  void FastWrite(T value);
};

namespace byte_array_detail {

template <class U>
U ToLittle(U value) {
  if constexpr (std::endian::native == std::endian::big && sizeof(U) == 2) return __builtin_bswap16(value);
  if constexpr (std::endian::native == std::endian::big && sizeof(U) == 4) return __builtin_bswap32(value);
  if constexpr (std::endian::native == std::endian::big && sizeof(U) == 8) return __builtin_bswap64(value);
  return value;
}

// One word load or store in little-endian order, whatever the host.
template <class T>
T LoadLittle(const std::uint8_t* p) {
  std::make_unsigned_t<T> value;
  std::memcpy(&value, p, sizeof value);
  return static_cast<T>(ToLittle(value));
}

template <class T>
void StoreLittle(std::uint8_t* p, T value) {
  const auto little = ToLittle(static_cast<std::make_unsigned_t<T>>(value));
  std::memcpy(p, &little, sizeof little);
}

// A position read as unsigned 32 bits: a negative one becomes larger than any
// storage (at most INT32_MAX bytes), so one comparison checks both ends. In
// 64 bits, so that adding a width cannot wrap where size_t is 32 bits.
inline std::uint64_t AsIndex(std::int32_t position) { return static_cast<std::uint32_t>(position); }

}  // namespace byte_array_detail

template <class T>
inline bool ByteArray::FastRead(T* value) {
  const std::uint64_t at = byte_array_detail::AsIndex(rpos);
  if (at + sizeof(T) > bytes.size()) return false;
  *value = byte_array_detail::LoadLittle<T>(bytes.data() + at);
  rpos = static_cast<std::int32_t>(at + sizeof(T));
  return true;
}

// The value is stored before wpos moves: the byte store may alias anything,
// wpos included, so storing wpos last saves reloading it.
template <class T>
inline void ByteArray::FastWrite(T value) {
  const std::uint64_t at = byte_array_detail::AsIndex(wpos);
  if (at + sizeof(T) <= bytes.size()) {
    byte_array_detail::StoreLittle(bytes.data() + at, value);
    wpos = static_cast<std::int32_t>(at + sizeof(T));
  } else {
    byte_array_detail::StoreLittle(WriteSpot(static_cast<int>(sizeof(T))), value);
  }
}

inline std::int32_t ByteArray::readByte() {
  std::uint8_t v;
  return FastRead(&v) ? v : ReadData(1, ValueType::BYTE);
}
inline std::int32_t ByteArray::readShort() {
  std::int16_t v;
  return FastRead(&v) ? v : ReadData(2, ValueType::SHORT);
}
inline std::uint32_t ByteArray::readUnsignedShort() {
  std::uint16_t v;
  return FastRead(&v) ? v : UReadData(2, ValueType::SHORT);
}
inline std::int32_t ByteArray::readInt() {
  std::int32_t v;
  return FastRead(&v) ? v : ReadData(4, ValueType::INT);
}
inline std::uint32_t ByteArray::readUnsignedInt() {
  std::uint32_t v;
  return FastRead(&v) ? v : UReadData(4, ValueType::INT);
}
inline std::int64_t ByteArray::readInt64() {
  std::int64_t v;
  return FastRead(&v) ? v : ReadLongData(8, ValueType::INT64);
}
inline std::uint64_t ByteArray::readUnsignedInt64() {
  std::uint64_t v;
  return FastRead(&v) ? v : 0;
}
inline float ByteArray::readFloat() {
  std::uint32_t bits;
  return FastRead(&bits) ? std::bit_cast<float>(bits) : ReadFloatData(4, ValueType::FLOAT);
}

inline void ByteArray::writeByte(int num) { FastWrite(static_cast<std::uint8_t>(num)); }
inline void ByteArray::writeShort(int num) { FastWrite(static_cast<std::uint16_t>(num)); }
inline void ByteArray::writeInt(int num) { FastWrite(static_cast<std::uint32_t>(num)); }
inline void ByteArray::writeUnsignedInt(std::uint32_t num) { FastWrite(num); }
inline void ByteArray::writeInt64(std::int64_t num) { FastWrite(static_cast<std::uint64_t>(num)); }
inline void ByteArray::writeFloat(float num) { FastWrite(std::bit_cast<std::uint32_t>(num)); }

}  // namespace InterMsg
