/*
 * Checks how bundle payloads are recognised by their leading signature and how their scrambling is
 * undone. Descrambling takes the amount from byte 4 of the payload itself, so it is tested first
 * on a hand-made buffer and then as the inverse of content_crypt::Scramble. Both work on the
 * buffer in place, which is why the tests keep copies to compare against.
 */
#include "loader/payload_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_crypt/content_crypt.h"
#include "loader/support/fixtures.h"

namespace VardelEngine {
namespace {

// The signature with d added to each byte, modulo 256, which is how a scrambled bundle begins.
std::vector<std::uint8_t> Shifted(int d) {
  std::vector<std::uint8_t> bytes;
  for (std::uint8_t b : PayloadChecks::BundleOriginBytes) bytes.push_back(static_cast<std::uint8_t>(b + d));
  return bytes;
}

TEST(PayloadChecksTest, SignatureTests) {
  const std::vector<std::uint8_t> plain(PayloadChecks::BundleOriginBytes.begin(),
                                        PayloadChecks::BundleOriginBytes.end());
  EXPECT_TRUE(PayloadChecks::IsBytesValid(plain));
  EXPECT_TRUE(PayloadChecks::IsBytesValid(Shifted(3)));
  // 0x56 + 0xB0 is 0x106, stored as 0x06, so the bytes no longer sit at one plain distance from
  // the signature.
  EXPECT_FALSE(PayloadChecks::IsBytesValid(Shifted(0xB0)));  // 'V' + 0xB0 wraps past 255
  auto uneven = Shifted(3);
  // This byte is now 4 away while the others are 3 away; a shift counts only if it is the same for
  // the whole signature.
  uneven[2] += 1;
  EXPECT_FALSE(PayloadChecks::IsBytesValid(uneven));
  EXPECT_FALSE(PayloadChecks::IsBytesValid(std::vector<std::uint8_t>(plain.begin(), plain.begin() + 4)));

  const std::vector<std::uint8_t> abc = {1, 2, 3};
  EXPECT_TRUE(PayloadChecks::IsByteStartWith(abc, std::vector<std::uint8_t>{1, 2}));
  EXPECT_FALSE(PayloadChecks::IsByteStartWith(abc, std::vector<std::uint8_t>{2}));
  EXPECT_FALSE(PayloadChecks::IsByteStartWith(abc, std::vector<std::uint8_t>{1, 2, 3, 4}));
  // An empty prefix does not match, unlike the usual convention that it always does.
  EXPECT_FALSE(PayloadChecks::IsByteStartWith(abc, {}));
  EXPECT_FALSE(PayloadChecks::IsByteStartWith({}, abc));
}

TEST(PayloadChecksTest, DescrambleTouchesOnlyTheFirst4096BytesBlockByBlock) {
  std::vector<std::uint8_t> payload(5000, 100);
  payload[4] = 100 + 20;  // per-file amount 20 - K + 100
  const auto before = payload;
  ASSERT_TRUE(PayloadChecks::DecryptDataNoAlloc(payload));
  const int k = PayloadChecks::kScrambleConstant;
  for (std::size_t i : {0u, 511u, 512u, 1023u, 3584u, 4095u}) {
    if (i == 4) continue;
    // The amount is 120 - k, and each 512-byte block subtracts one more than the last. Byte 0
    // becomes k - 20 and byte 4095, in block 7, becomes k - 27, both modulo 256.
    EXPECT_EQ(payload[i], static_cast<std::uint8_t>(100 - 120 - static_cast<int>(i / 512) + k)) << i;
  }
  EXPECT_EQ(static_cast<std::uint8_t>(payload[0] - payload[512]), 1);  // one more per block
  EXPECT_EQ(static_cast<std::uint8_t>(payload[0] - payload[3584]), 7);
  // Byte 4 held 120, and 120 - (120 - k) is k, whatever the amount was.
  EXPECT_EQ(payload[4], k);
  EXPECT_TRUE(std::equal(payload.begin() + 4096, payload.end(), before.begin() + 4096));

  std::vector<std::uint8_t> tiny = {1, 2, 3, 4};
  // Four bytes leave no byte 4 to take the amount from, so the call fails and changes nothing.
  EXPECT_FALSE(PayloadChecks::DecryptDataNoAlloc(tiny));
  EXPECT_EQ(tiny, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(PayloadChecksTest, ScrambleRoundTripsThroughThePipelineCode) {
  // The smallest payload that has a byte 4, one that crosses a block edge, one that exactly fills
  // the 4096-byte window, and one that runs past it.
  for (std::size_t size : {5u, 600u, 4096u, 9000u}) {
    for (std::uint8_t amount : {std::uint8_t{1}, std::uint8_t{37}, content_crypt::kMaxPlainAmount, std::uint8_t{255}}) {
      std::vector<std::uint8_t> plain(size);
      for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
      // Descrambling finds the amount by subtracting this constant from the stored byte 4, so the
      // plain payload must hold it there.
      plain[4] = PayloadChecks::kScrambleConstant;
      auto payload = plain;
      std::string error;
      ASSERT_TRUE(content_crypt::Scramble(payload, amount, &error)) << error;
      // Holds for 255 as well: block 1 is then shifted by 256, which is no change, but block 0
      // still differs.
      EXPECT_NE(payload, plain);
      ASSERT_TRUE(PayloadChecks::DecryptDataNoAlloc(payload));
      EXPECT_EQ(payload, plain) << size << " " << int(amount);
    }
  }
  // A scrambled bundle still passes the shifted-signature test unless it wrapped.
  const auto bundle = loader_test::TextBundle("b", {{"a", "x"}});
  EXPECT_TRUE(PayloadChecks::IsBytesValid(loader_test::Scrambled(bundle, content_crypt::kMaxPlainAmount)));
  EXPECT_FALSE(PayloadChecks::HasPlainSignature(loader_test::Scrambled(bundle, 1)));

  std::string error;
  // Scramble refuses a payload whose byte 4 is not the constant, an amount of 0, and a payload too
  // short to have a byte 4.
  std::vector<std::uint8_t> wrongByte4 = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(content_crypt::Scramble(wrongByte4, 3, &error));
  std::vector<std::uint8_t> ok(bundle);
  EXPECT_FALSE(content_crypt::Scramble(ok, 0, &error));
  std::vector<std::uint8_t> shortPayload = {1, 2};
  EXPECT_FALSE(content_crypt::Scramble(shortPayload, 3, &error));
}

}  // namespace
}  // namespace VardelEngine
