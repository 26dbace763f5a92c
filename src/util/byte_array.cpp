/*
 * Implements a byte buffer with separate read and write positions, plus zlib and stream helpers
 * that work on the caller's bytes. Writes go in at wpos, grow the storage when needed and move
 * wpos on; reads start at rpos. A number read that does not fit returns 0 and leaves rpos alone,
 * whereas bad ranges, bad write positions and oversized storage throw. Both positions are 32-bit,
 * which is why growth is checked against the int32 maximum.
 */
#include "util/byte_array.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <istream>
#include <limits>
#include <ostream>
#include <streambuf>

#include "util/text_encoding.h"

namespace InterMsg {
namespace {

using byte_array_detail::LoadLittle;

constexpr int kDefaultCapacity = 128;
constexpr int kGrowStep = 64;
constexpr std::size_t kCopyChunk = 4096;

// Negative values are refused before the casts, which would turn them into huge sizes, and the sum
// is made in size_t so that it cannot overflow an int. A zero length at the very end of the array
// passes.
void CheckRange(std::size_t arraySize, int offset, int length, const char* what) {
  if (offset < 0 || length < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > arraySize) {
    throw std::out_of_range(std::string("ByteArray.") + what + ": range outside the given array");
  }
}

// A read-write stream buffer over caller-owned bytes that never grows.
class FixedBuffer : public std::streambuf {
 public:
  // The get and put areas cover the same bytes, so what is written can be read back. All the bytes
  // are readable from the start, written or not, and a write past the end fails because overflow()
  // is not overridden.
  FixedBuffer(char* begin, char* end) {
    setg(begin, begin, end);
    setp(begin, end);
  }

 protected:
  // Moves the read position, the write position or both, as `which` asks. A target outside 0..size
  // fails with -1 and moves neither; the end itself is allowed.
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    const off_type size = egptr() - eback();
    // A move relative to the current place starts from the read position, unless only the write
    // position is asked for.
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::end ? size : (gptr() - eback());
    if (which & std::ios_base::out && !(which & std::ios_base::in) && dir == std::ios_base::cur)
      base = pptr() - pbase();
    const off_type target = base + off;
    if (target < 0 || target > size) return pos_type(off_type(-1));
    if (which & std::ios_base::in) setg(eback(), eback() + target, egptr());
    if (which & std::ios_base::out) {
      // setp puts the write position back at the start, so pbump can take the target as an
      // absolute distance.
      setp(pbase(), epptr());
      pbump(static_cast<int>(target));
    }
    return pos_type(target);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }
};

class FixedStream : public std::iostream {
 public:
  // The base is built before buffer_ exists, so it starts with no buffer; rdbuf then attaches the
  // real one and clears the error state that the null buffer set.
  FixedStream(char* begin, char* end) : std::iostream(nullptr), buffer_(begin, end) { rdbuf(&buffer_); }

 private:
  FixedBuffer buffer_;
};

std::string ZlibMessage(const z_stream& stream, int rc, const char* fallback) {
  if (stream.msg) return std::string("zlib: ") + stream.msg;
  return std::string("zlib: ") + fallback + " (" + std::to_string(rc) + ")";
}

std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> in) {
  z_stream stream{};
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) throw ZlibStreamError("zlib: deflateInit failed");
  // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete the
  // stream and any result but Z_STREAM_END is a failure.
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(in.size())));
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&stream, Z_FINISH);
  const std::size_t produced = stream.total_out;
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) throw ZlibStreamError(ZlibMessage(stream, rc, "deflate failed"));
  out.resize(produced);
  return out;
}

// Unpacks a zlib stream of unknown unpacked size, growing the output as it goes. Empty, cut-off or
// corrupt input throws ZlibStreamError.
std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> in) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw ZlibStreamError("zlib: inflateInit failed");
  std::vector<std::uint8_t> out;
  // A first guess: 1,000 bytes start with 4,064 of output, while inputs from 1 MiB up start with
  // only twice their size.
  out.resize(in.size() < (std::size_t{1} << 20) ? in.size() * 4 + 64 : in.size() * 2);
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  while (true) {
    // The output is full but the stream has not ended, so it doubles. The resize may move the
    // bytes, hence next_out is set anew from total_out on each pass.
    if (stream.total_out == out.size()) out.resize(out.size() * 2);
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
    rc = inflate(&stream, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR with output room left means the input ran out mid-stream.
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && stream.avail_out == 0)) break;
    // All input is used and output room is left, so nothing more can come: the stream was cut off.
    // Without this exit the loop would need another inflate call to find out.
    if (stream.avail_in == 0 && stream.avail_out != 0) {
      rc = Z_BUF_ERROR;
      break;
    }
  }
  const std::size_t produced = stream.total_out;
  const std::string message = rc == Z_STREAM_END ? "" : ZlibMessage(stream, rc, "truncated or corrupt stream");
  // Frees zlib's state on both paths, before the throw.
  inflateEnd(&stream);
  if (rc != Z_STREAM_END) throw ZlibStreamError(message);
  out.resize(produced);
  return out;
}

}  // namespace

ByteArray::ByteArray() : bytes(kDefaultCapacity) {}

ByteArray::ByteArray(int length) {
  if (length < 0) throw std::out_of_range("ByteArray: negative length");
  bytes.resize(static_cast<std::size_t>(length));
}

// Takes over the given bytes and puts wpos at their end, so they count as written and later writes
// append.
ByteArray::ByteArray(std::vector<std::uint8_t> bs) : bytes(std::move(bs)) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("ByteArray: storage too large");
  }
  wpos = static_cast<std::int32_t>(bytes.size());
}

// Returns the address at rpos, not at rpos + offset: `offset` is how far the caller will move
// afterwards, `width` how many bytes it reads now. Both must stay within the storage size, which
// may exceed wpos. With 128 bytes and rpos 126, a width of 4 gives null.
const std::uint8_t* ByteArray::ReadSpot(int offset, int width) const {
  if (rpos < 0 || offset < 0) return nullptr;
  const std::int64_t capacity = static_cast<std::int64_t>(bytes.size());
  if (std::int64_t{rpos} + offset > capacity || std::int64_t{rpos} + width > capacity) return nullptr;
  return bytes.data() + rpos;
}

// SHORT, INT or BYTE as the raw little-endian bits, zero-extended; the
// callers give them their sign. Moves rpos by `offset` on success.
bool ByteArray::ReadSmallBits(int offset, ValueType type, std::uint32_t* bits, int* width) {
  switch (type) {
    case ValueType::SHORT:
      *width = 2;
      break;
    case ValueType::INT:
      *width = 4;
      break;
    case ValueType::BYTE:
      *width = 1;
      break;
    default:
      return false;
  }
  const auto* p = ReadSpot(offset, *width);
  if (!p) return false;
  *bits = *width == 4 ? LoadLittle<std::uint32_t>(p) : *width == 2 ? LoadLittle<std::uint16_t>(p) : *p;
  rpos += offset;
  return true;
}

// The same bits take a different sign by type: SHORT 0xFFFF gives -1, BYTE 0xFF gives 255. A 0 may
// also mean an unsupported type or too few bytes; rpos has then not moved.
std::int32_t ByteArray::ReadData(int offset, ValueType type) {
  std::uint32_t bits = 0;
  int width = 0;
  if (!ReadSmallBits(offset, type, &bits, &width)) return 0;
  // SHORT is signed; BYTE reads as its unsigned value.
  if (width == 2) return static_cast<std::int16_t>(bits);
  return static_cast<std::int32_t>(bits);
}

// Like ReadData but without sign: SHORT 0xFFFF gives 65535.
std::uint32_t ByteArray::UReadData(int offset, ValueType type) {
  std::uint32_t bits = 0;
  int width = 0;
  return ReadSmallBits(offset, type, &bits, &width) ? bits : 0;
}

std::int64_t ByteArray::ReadLongData(int offset, ValueType type) {
  // Width 0 tests only whether the move by `offset` is allowed, since a type other than INT64
  // still skips that far and returns 0.
  if (!ReadSpot(offset, 0)) return 0;
  if (type != ValueType::INT64) {
    rpos += offset;
    return 0;
  }
  const auto* p = ReadSpot(offset, 8);
  if (!p) return 0;
  rpos += offset;
  return LoadLittle<std::int64_t>(p);
}

float ByteArray::ReadFloatData(int offset, ValueType type) {
  if (!ReadSpot(offset, 0)) return 0;
  if (type != ValueType::FLOAT) {
    rpos += offset;
    return 0;
  }
  const auto* p = ReadSpot(offset, 4);
  if (!p) return 0;
  rpos += offset;
  // Reinterprets the 32 bits as a float; a plain conversion would turn the integer's value into
  // one.
  return std::bit_cast<float>(LoadLittle<std::uint32_t>(p));
}

// Replaces `out` with up to `length` bytes, stopping at wpos: rpos 10, wpos 14 and length 8 give 4
// bytes and rpos 14. Too little data is no error, so callers must look at the size of `out`.
void ByteArray::readBytes(std::vector<std::uint8_t>& out, int length) {
  if (length < 0) throw std::out_of_range("ByteArray.readBytes: negative length");
  std::int64_t n = length;
  if (std::int64_t{rpos} + length > wpos) n = std::max<std::int64_t>(0, std::int64_t{wpos} - rpos);
  // wpos and rpos are public: never let them take the copy outside the storage.
  // A read position past the capacity has nothing to read and stays put.
  const std::int64_t room = static_cast<std::int64_t>(bytes.size()) - rpos;
  n = rpos < 0 ? 0 : std::clamp<std::int64_t>(n, 0, std::max<std::int64_t>(room, 0));
  // With nothing to read both iterators are begin(), as an rpos outside the storage must not be
  // used to form one.
  out.assign(bytes.begin() + (n > 0 ? rpos : 0), bytes.begin() + (n > 0 ? rpos + n : 0));
  rpos += static_cast<std::int32_t>(n);
}

std::string ByteArray::readMultiByte(int length, std::string_view charSet) {
  std::vector<std::uint8_t> run;
  const std::int32_t start = rpos;
  readBytes(run, length);
  rpos = start;  // an unknown encoding throws below and consumes nothing
  std::string text = VardelEngine::TextEncoding::Decode(run, charSet);
  rpos += static_cast<std::int32_t>(run.size());
  // Steps over one more byte after the text: 5 bytes read from position 0 leave rpos at 6. At the
  // int32 maximum it stays, to avoid overflow.
  if (rpos < std::numeric_limits<std::int32_t>::max()) ++rpos;
  return text;
}

// Reserves `width` bytes at wpos, moves wpos past them and returns where to store them. The
// pointer holds only until the storage next grows.
std::uint8_t* ByteArray::WriteSpot(int width) {
  if (wpos < 0 || static_cast<std::size_t>(wpos) > bytes.size()) {
    throw std::out_of_range("ByteArray: write position outside the storage");
  }
  // One step of 64 is enough for any width up to 64: with 128 bytes and wpos 126, a width of 4
  // grows the storage to 192.
  if (bytes.size() - static_cast<std::size_t>(wpos) < static_cast<std::size_t>(width)) {
    if (bytes.size() + kGrowStep > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw std::length_error("ByteArray: storage too large");
    }
    bytes.resize(bytes.size() + kGrowStep);
  }
  std::uint8_t* spot = bytes.data() + wpos;
  wpos += width;
  return spot;
}

void ByteArray::writeBytes(std::span<const std::uint8_t> data) {
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("ByteArray: storage too large");
  }
  writeBytes(data, 0, static_cast<int>(data.size()));
}

void ByteArray::writeBytes(std::span<const std::uint8_t> data, int offset, int length) {
  CheckRange(data.size(), offset, length, "writeBytes");
  if (wpos < 0 || static_cast<std::size_t>(wpos) > bytes.size()) {
    throw std::out_of_range("ByteArray: write position outside the storage");
  }
  // Summed in 64 bits, so the limit is tested before anything can overflow.
  const std::int64_t end = std::int64_t{wpos} + length;
  if (end > std::numeric_limits<std::int32_t>::max()) throw std::length_error("ByteArray: storage too large");
  const std::uint8_t* source = data.data() + offset;
  std::vector<std::uint8_t> held;
  if (static_cast<std::size_t>(end) > bytes.size()) {
    // `data` may be this buffer's own storage, which growing frees.
    const std::less<const std::uint8_t*> before;
    // Tests whether the source overlaps the storage. std::less orders pointers even into unrelated
    // arrays, where a plain < is unspecified.
    if (length > 0 && before(source, bytes.data() + bytes.size()) && before(bytes.data(), source + length)) {
      held.assign(source, source + length);
      source = held.data();
    }
    bytes.resize(static_cast<std::size_t>(end));
  }
  // memmove, since without growth the source may still overlap the target.
  if (length > 0) std::memmove(bytes.data() + wpos, source, static_cast<std::size_t>(length));
  wpos = static_cast<std::int32_t>(end);
}

// Writes only the encoded bytes, with no length before them.
void ByteArray::writeMultiByte(std::string_view text, std::string_view charSet) {
  writeBytes(VardelEngine::TextEncoding::Encode(text, charSet));
}

// Puts the bytes in front of what is written: "ABC" with the head "XY" becomes "XYABC" and wpos
// goes from 3 to 5. rpos is not adjusted.
void ByteArray::writeBytesHead(std::span<const std::uint8_t> data, int offset, int length) {
  CheckRange(data.size(), offset, length, "writeBytesHead");
  if (wpos < 0 || static_cast<std::size_t>(wpos) > bytes.size()) {
    throw std::out_of_range("ByteArray: write position outside the storage");
  }
  const std::int64_t end = std::int64_t{wpos} + length;
  if (end > std::numeric_limits<std::int32_t>::max()) throw std::length_error("ByteArray: storage too large");
  // Copy first: `data` may be this buffer's own storage.
  std::vector<std::uint8_t> head(data.begin() + offset, data.begin() + offset + length);
  if (static_cast<std::size_t>(end) > bytes.size()) {
    // Builds the new storage with the old bytes already shifted, so they are copied once rather
    // than grown and then moved.
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(end));
    if (wpos > 0) std::memcpy(grown.data() + length, bytes.data(), static_cast<std::size_t>(wpos));
    bytes = std::move(grown);
  } else if (wpos > 0) {
    // Old and new places overlap, which memcpy does not allow.
    std::memmove(bytes.data() + length, bytes.data(), static_cast<std::size_t>(wpos));
  }
  if (length > 0) std::memcpy(bytes.data(), head.data(), head.size());
  wpos = static_cast<std::int32_t>(end);
}

// Packs or unpacks the chosen range into a new vector; the input stays as it is.
std::vector<std::uint8_t> ByteArray::ZOutput(std::span<const std::uint8_t> _bytes, int offset, int count,
                                             bool compress) {
  CheckRange(_bytes.size(), offset, count, "ZOutput");
  const auto range = _bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  return compress ? Deflate(range) : Inflate(range);
}

// Unpacks only, and reads the result as UTF-8.
std::string ByteArray::ZOutput(std::span<const std::uint8_t> _bytes, int offset, int count) {
  return VardelEngine::TextEncoding::DecodeUtf8(ZOutput(_bytes, offset, count, false));
}

void ByteArray::CopyStream(std::istream& input, std::ostream& output) {
  char chunk[kCopyChunk];
  while (input) {
    input.read(chunk, sizeof chunk);
    // The last read usually falls short and sets the fail state, yet its bytes must still be
    // written: 5,000 bytes go out as 4,096 and 904.
    const std::streamsize got = input.gcount();
    if (got <= 0) break;
    output.write(chunk, got);
  }
}

// The stream works directly on the caller's bytes, so writes change `data`, which must outlive the
// stream.
std::unique_ptr<std::iostream> ByteArray::BytesToStream(std::span<std::uint8_t> data, int pos, int length) {
  CheckRange(data.size(), pos, length, "BytesToStream");
  char* begin = reinterpret_cast<char*>(data.data()) + pos;
  return std::make_unique<FixedStream>(begin, begin + length);
}

}  // namespace InterMsg
