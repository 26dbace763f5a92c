/*
 * Prepares payloads for the loader: Scramble shifts the leading bytes in place, while the XXTEA
 * functions return encrypted copies and leave the cipher to the loader's own code, so both sides
 * stay in step.
 */
#include "content_crypt/content_crypt.h"

#include <algorithm>

#include "loader/payload_checks.h"
#include "loader/xxtea.h"

namespace content_crypt {

using VardelEngine::PayloadChecks;

bool Scramble(std::span<std::uint8_t> payload, std::uint8_t amount, std::string* error, std::uint8_t constant) {
  // Zero, the default argument, selects the loader's constant.
  const std::uint8_t k = constant != 0 ? constant : PayloadChecks::kScrambleConstant;
  const auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // Comes first because the next check reads byte 4. All refusals happen before the first write,
  // so a refused payload is unchanged.
  if (payload.size() < PayloadChecks::kSignatureLength) return fail("payload shorter than five bytes");
  if (payload[4] != k) return fail("byte 4 of the payload is not the scramble constant");
  if (amount == 0) return fail("a zero amount leaves the payload looking plain");
  const std::size_t end = std::min(payload.size(), PayloadChecks::kScrambledLength);
  for (std::size_t i = 0; i < end; ++i) {
    // With amount 17, byte 600 lies in the second block of 512 and rises by 17 + 1 = 18, modulo
    // 256.
    payload[i] = static_cast<std::uint8_t>(payload[i] + amount + i / PayloadChecks::kScrambleBlock);
  }
  return true;
}

std::vector<std::uint8_t> XxteaEncrypt(std::span<const std::uint8_t> plain, std::string_view key) {
  return VardelEngine::Xxtea::Encrypt(plain, key);
}

std::vector<std::uint8_t> XxteaEncryptWords(std::vector<std::uint32_t> words, std::string_view key) {
  VardelEngine::Xxtea::EncryptWords(words, VardelEngine::Xxtea::KeyWords(key));
  std::vector<std::uint8_t> out(words.size() * 4);
  // Lowest byte first: 0x04030201 becomes 01 02 03 04.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
  return out;
}

}  // namespace content_crypt
