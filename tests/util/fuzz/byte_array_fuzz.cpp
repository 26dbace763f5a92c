// Feeds arbitrary bytes to ByteArray reads, prepends and appends and to zlib
// decompression: every access stays inside the storage and bad streams raise
// ZlibStreamError.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "util/byte_array.h"
#include "util/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  try {
    InterMsg::ByteArray::ZOutput(input, 0, static_cast<int>(input.size()), false);
  } catch (const InterMsg::ZlibStreamError&) {
  }
  // The first byte picks the reads; the rest is the buffer.
  if (size == 0) return 0;
  InterMsg::ByteArray buffer(std::vector<std::uint8_t>(data + 1, data + size));
  std::uint8_t plan = data[0];
  for (int step = 0; step < 64 && buffer.rpos <= buffer.wpos; ++step) {
    switch ((plan + step) % 10) {
      case 0:
        buffer.readByte();
        break;
      case 1:
        buffer.readShort();
        break;
      case 2:
        buffer.readUnsignedInt();
        break;
      case 3:
        buffer.readInt64();
        break;
      case 4:
        buffer.readFloat();
        break;
      case 5:
        buffer.readUnsignedInt64();
        break;
      case 6: {
        std::vector<std::uint8_t> out;
        buffer.readBytes(out, plan);
        break;
      }
      case 7:
        buffer.readMultiByte(plan % 17, plan & 1 ? "utf-8" : "gb2312");
        break;
      case 8:
        buffer.writeBytesHead(input, 0, static_cast<int>(input.size() % 7));
        break;
      // Its own storage as the source, which growing reallocates.
      case 9:
        buffer.writeBytes(buffer.bytes, 0, static_cast<int>(buffer.bytes.size() % 13));
        break;
    }
  }
  return 0;
}
