// The loader's payload checks: the content-bundle signature, a signature test
// that tolerates the scramble's uniform shift, and the in-place descramble.
//
// Scrambled payloads: in the first 4096 bytes every byte is raised by one
// per-file amount plus the number of its 512-byte block. The descramble
// takes the amount from byte 4 and restores byte i as
//   (input[i] - input[4] - i / 512 + K) mod 256,
// so the payload's own byte 4 must equal K: K is the fifth signature byte,
// which every plain bundle carries at index 4.
//
// Thread-safety: stateless.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "loader/build_settings.h"
#include "platform/bundle/bundle_format.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API PayloadChecks {
 public:
  static constexpr std::size_t kSignatureLength = 5;
  static constexpr std::size_t kScrambledLength = 4096;
  static constexpr std::size_t kScrambleBlock = 512;
  static constexpr std::uint8_t kScrambleConstant = BuildSettings::kScrambleConstant;

  // The first five bytes of every plain bundle.
  static constexpr std::array<std::uint8_t, kSignatureLength> BundleOriginBytes = platform::bundle_format::kSignature;
  static_assert(kScrambleConstant == BundleOriginBytes[4],
                "the descramble restores byte 4 to K, so K must be the fifth signature byte");

  // False when either is empty or compareBytes is longer; else whether
  // originBytes starts with compareBytes.
  static bool IsByteStartWith(std::span<const std::uint8_t> originBytes, std::span<const std::uint8_t> compareBytes);
  // The start of a bundle, plain or shifted by one amount in all five bytes
  // (differences compared as plain integers: a byte that wrapped fails).
  static bool IsBytesValid(std::span<const std::uint8_t> theBytes);
  // The first five bytes equal the signature.
  static bool HasPlainSignature(std::span<const std::uint8_t> theBytes);
  // In-place descramble; false (nothing changed) for fewer than five bytes.
  static bool DecryptDataNoAlloc(std::span<std::uint8_t> input);
};

}  // namespace VardelEngine
