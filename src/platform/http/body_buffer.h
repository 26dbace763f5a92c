// The in-memory body of a response while it arrives, built so that its peak
// memory stays near its size: a body of known length is reserved once and
// written in place; one of unknown length (chunked, compressed) grows a small
// vector and then whole blocks, never a reallocating copy of everything, and
// Take() returns each block's memory as soon as it is copied out.
//
//   BodyBuffer body;
//   body.Reserve(contentLength);      // optional
//   if (!body.Append(data, size)) body.Clear();  // out of memory
//   std::vector<std::uint8_t> bytes = body.Take();
//
// The size cap is the caller's rule (it knows the limit and the message).
//
// Thread-safety: plain value type, one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/system/export.h"

namespace platform {

class VARDEL_API BodyBuffer {
 public:
  BodyBuffer() = default;
  ~BodyBuffer();
  BodyBuffer(const BodyBuffer&) = delete;
  BodyBuffer& operator=(const BodyBuffer&) = delete;

  // The whole body will be `size` bytes: one allocation, no copy later.
  // Only before the first Append. Memory that cannot be had is not an
  // error: the body then grows as it arrives.
  void Reserve(std::size_t size);
  // False when memory for the bytes cannot be had; the body is then
  // incomplete and only good for Clear().
  bool Append(const void* data, std::size_t size);
  std::size_t size() const { return size_; }
  // Bytes held in one piece without a further allocation.
  std::size_t reserved() const { return head_.capacity(); }
  // The body as one vector; the buffer is empty afterwards.
  std::vector<std::uint8_t> Take();
  // Frees everything.
  void Clear();

 private:
  struct Block {
    std::uint8_t* data;
    std::size_t used;
  };
  bool AppendToBlocks(const std::uint8_t* data, std::size_t size);
  void FreeBlock(Block& block);

  std::vector<std::uint8_t> head_;  // the reserved body, or the first bytes
  std::vector<Block> blocks_;       // what follows a full head
  std::size_t size_ = 0;
};

}  // namespace platform
