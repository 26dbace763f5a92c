#include "content_crypt/content_crypt.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "loader/build_settings.h"

namespace content_crypt {

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;
constexpr std::size_t kScrambledLength = 4096;
constexpr std::size_t kBlock = 512;

std::array<std::uint32_t, 4> KeyWords(std::string_view key) {
  std::array<std::uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), key.data(), std::min(key.size(), bytes.size()));
  std::array<std::uint32_t, 4> words{};
  for (std::size_t i = 0; i < 16; ++i) words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
  return words;
}

std::uint32_t Mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e,
                 const std::array<std::uint32_t, 4>& key) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

}  // namespace

bool Scramble(std::span<std::uint8_t> payload, std::uint8_t amount, std::string* error, std::uint8_t constant) {
  const std::uint8_t k = constant != 0 ? constant : VardelEngine::BuildSettings::kScrambleConstant;
  const auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (payload.size() < 5) return fail("payload shorter than five bytes");
  if (payload[4] != k) return fail("byte 4 of the payload is not the scramble constant");
  if (amount == 0) return fail("a zero amount leaves the payload looking plain");
  const std::size_t end = std::min(payload.size(), kScrambledLength);
  for (std::size_t i = 0; i < end; ++i) {
    payload[i] = static_cast<std::uint8_t>(payload[i] + amount + i / kBlock);
  }
  return true;
}

std::vector<std::uint8_t> XxteaEncrypt(std::span<const std::uint8_t> plain, std::string_view key) {
  std::vector<std::uint32_t> v((plain.size() + 3) / 4 + 1, 0);
  for (std::size_t i = 0; i < plain.size(); ++i) v[i / 4] |= static_cast<std::uint32_t>(plain[i]) << (8 * (i % 4));
  v.back() = static_cast<std::uint32_t>(plain.size());
  return XxteaEncryptWords(std::move(v), key);
}

std::vector<std::uint8_t> XxteaEncryptWords(std::vector<std::uint32_t> v, std::string_view key) {
  const std::size_t n = v.size();
  if (n >= 2) {
    const auto k = KeyWords(key);
    std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    std::uint32_t y = 0;
    do {
      sum += kDelta;
      const std::uint32_t e = (sum >> 2) & 3;
      std::size_t p = 0;
      for (; p < n - 1; ++p) {
        y = v[p + 1];
        z = v[p] += Mx(sum, y, z, p, e, k);
      }
      y = v[0];
      z = v[n - 1] += Mx(sum, y, z, p, e, k);
    } while (--rounds != 0);
  }
  std::vector<std::uint8_t> out(n * 4);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(v[i / 4] >> (8 * (i % 4)));
  return out;
}

}  // namespace content_crypt
