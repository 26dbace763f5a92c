#include "platform/http/body_buffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

std::vector<std::uint8_t> Bytes(std::size_t size) {
  std::vector<std::uint8_t> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 31 + i / 997);
  return out;
}

// A reservation larger than memory (a lying length) leaves the buffer
// working: the body grows as it arrives and comes out whole.
TEST(BodyBufferTest, AReservationThatCannotBeHadIsNotAFailure) {
  BodyBuffer body;
  body.Reserve(std::vector<std::uint8_t>().max_size() + std::size_t{1});
  EXPECT_EQ(body.reserved(), 0U);
  const auto bytes = Bytes(3 << 20);
  ASSERT_TRUE(body.Append(bytes.data(), bytes.size()));
  EXPECT_EQ(body.Take(), bytes);
}

// Sizes around the head's limit and the block size, with and without a
// reservation below, at and above the body's size.
TEST(BodyBufferTest, TheBodyComesOutWholeWhateverWasReserved) {
  const std::size_t sizes[] = {0, 1, 256 << 10, (256 << 10) + 1, (1 << 20) + 7, (5 << 20) + 3};
  for (const std::size_t size : sizes) {
    for (const std::size_t reserve : {std::size_t{0}, size / 2, size, size * 2}) {
      SCOPED_TRACE(testing::Message() << size << " bytes, " << reserve << " reserved");
      BodyBuffer body;
      body.Reserve(reserve);
      EXPECT_GE(body.reserved(), reserve);
      const auto bytes = Bytes(size);
      for (std::size_t at = 0; at < size; at += 70000) {
        const std::size_t piece = std::min<std::size_t>(70000, size - at);
        ASSERT_TRUE(body.Append(bytes.data() + at, piece));
      }
      EXPECT_EQ(body.size(), size);
      EXPECT_EQ(body.Take(), bytes);
      EXPECT_EQ(body.size(), 0U);
    }
  }
}

}  // namespace
}  // namespace platform
