/*
 * Compares a payload's first bytes with the bundle signature, exactly or up to one constant shift,
 * and undoes the scramble in place without first testing whether the data is scrambled.
 */
#include "loader/payload_checks.h"

#include <algorithm>

namespace VardelEngine {

bool PayloadChecks::IsByteStartWith(std::span<const std::uint8_t> originBytes,
                                    std::span<const std::uint8_t> compareBytes) {
  if (originBytes.empty() || compareBytes.empty() || compareBytes.size() > originBytes.size()) return false;
  return std::equal(compareBytes.begin(), compareBytes.end(), originBytes.begin());
}

bool PayloadChecks::IsBytesValid(std::span<const std::uint8_t> theBytes) {
  if (theBytes.size() < kSignatureLength) return false;
  // Byte 0 sets the expected shift: a signature raised by 10 gives 10 at all five positions, and a
  // plain one gives 0.
  const int d = static_cast<int>(theBytes[0]) - static_cast<int>(BundleOriginBytes[0]);
  for (std::size_t i = 1; i < kSignatureLength; ++i) {
    if (static_cast<int>(theBytes[i]) - static_cast<int>(BundleOriginBytes[i]) != d) return false;
  }
  return true;
}

bool PayloadChecks::HasPlainSignature(std::span<const std::uint8_t> theBytes) {
  return IsByteStartWith(theBytes, BundleOriginBytes);
}

bool PayloadChecks::DecryptDataNoAlloc(std::span<std::uint8_t> input) {
  if (input.size() < kSignatureLength) return false;
  // Copied first because the loop overwrites input[4] before it reaches bytes 3 to 0.
  const int b4 = input[4];
  const std::size_t end = std::min(input.size(), kScrambledLength);
  for (std::size_t i = end; i-- > 0;) {
    const int block = static_cast<int>(i / kScrambleBlock);
    input[i] = static_cast<std::uint8_t>((input[i] - b4 - block + kScrambleConstant) & 0xFF);
  }
  return true;
}

}  // namespace VardelEngine
