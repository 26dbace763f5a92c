#include "platform/http/body_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace platform {
namespace {

// Growth of the head vector is cheap up to here; past it, blocks.
constexpr std::size_t kHeadLimit = std::size_t{256} << 10;
// Blocks are mapped directly, so freeing one returns its pages at once
// (the allocator would keep them in its heap and the peak would not fall).
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

}  // namespace

BodyBuffer::~BodyBuffer() { Clear(); }

void BodyBuffer::Reserve(std::size_t size) {
  if (size_ != 0) return;
  try {
    head_.reserve(size);
  } catch (const std::exception&) {  // bad_alloc, or length_error past max_size()
  }
}

bool BodyBuffer::Append(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (blocks_.empty()) {
    const std::size_t room = std::max(head_.capacity(), kHeadLimit);
    const std::size_t into = std::min(size, room - std::min(room, head_.size()));
    try {
      head_.insert(head_.end(), bytes, bytes + into);
    } catch (const std::bad_alloc&) {
      return false;
    }
    size_ += into;
    bytes += into;
    size -= into;
  }
  return size == 0 || AppendToBlocks(bytes, size);
}

bool BodyBuffer::AppendToBlocks(const std::uint8_t* data, std::size_t size) {
  std::size_t added = 0;
  while (added < size) {
    if (blocks_.empty() || blocks_.back().used == kBlockSize) {
      void* memory = ::mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (memory == MAP_FAILED) return false;
      blocks_.push_back(Block{static_cast<std::uint8_t*>(memory), 0});
    }
    Block& block = blocks_.back();
    const std::size_t take = std::min(size - added, kBlockSize - block.used);
    std::memcpy(block.data + block.used, data + added, take);
    block.used += take;
    added += take;
    size_ += take;
  }
  return true;
}

std::vector<std::uint8_t> BodyBuffer::Take() {
  if (blocks_.empty()) {
    size_ = 0;
    return std::move(head_);
  }
  std::vector<std::uint8_t> out;
  out.reserve(size_);
  out.insert(out.end(), head_.begin(), head_.end());
  // The head is released before the blocks are copied, and each block right after its own copy, so
  // the source shrinks while `out` fills.
  std::vector<std::uint8_t>().swap(head_);
  for (Block& block : blocks_) {
    out.insert(out.end(), block.data, block.data + block.used);
    FreeBlock(block);
  }
  blocks_.clear();
  size_ = 0;
  return out;
}

void BodyBuffer::Clear() {
  std::vector<std::uint8_t>().swap(head_);
  for (Block& block : blocks_) FreeBlock(block);
  blocks_.clear();
  size_ = 0;
}

// Leaves the entry in blocks_; the callers clear the list afterwards.
void BodyBuffer::FreeBlock(Block& block) {
  ::munmap(block.data, kBlockSize);
  block.data = nullptr;
}

}  // namespace platform
