#include "loader/xxtea.h"

#include <cstring>

namespace VardelEngine {

namespace {
inline std::uint32_t Mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::uint32_t p, std::uint32_t e,
                        const Xxtea::Key& key) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}
}  // namespace

Xxtea::Key Xxtea::KeyWords(std::string_view key) {
  std::array<std::uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), key.data(), key.size() < bytes.size() ? key.size() : bytes.size());
  Key words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<std::uint32_t>(bytes[i * 4]) | static_cast<std::uint32_t>(bytes[i * 4 + 1]) << 8 |
               static_cast<std::uint32_t>(bytes[i * 4 + 2]) << 16 | static_cast<std::uint32_t>(bytes[i * 4 + 3]) << 24;
  }
  return words;
}

std::vector<std::uint32_t> Xxtea::ToWords(std::span<const std::uint8_t> data) {
  std::vector<std::uint32_t> words((data.size() + 3) / 4, 0);
  for (std::size_t i = 0; i < data.size(); ++i) words[i / 4] |= static_cast<std::uint32_t>(data[i]) << (8 * (i % 4));
  return words;
}

void Xxtea::DecryptWords(std::span<std::uint32_t> v, const Key& key) {
  const std::size_t n = v.size();
  if (n < 2) return;
  std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
  std::uint32_t sum = rounds * kDelta;
  std::uint32_t y = v[0];
  std::uint32_t z = 0;
  do {
    const std::uint32_t e = (sum >> 2) & 3;
    std::size_t p = n - 1;
    for (; p > 0; --p) {
      z = v[p - 1];
      y = v[p] -= Mx(sum, y, z, static_cast<std::uint32_t>(p), e, key);
    }
    z = v[n - 1];
    y = v[0] -= Mx(sum, y, z, 0, e, key);
    sum -= kDelta;
  } while (--rounds != 0);
}

std::optional<std::vector<std::uint8_t>> Xxtea::Decrypt(std::span<const std::uint8_t> data, std::string_view key) {
  if (data.empty()) return std::vector<std::uint8_t>{};
  std::vector<std::uint32_t> words = ToWords(data);
  DecryptWords(words, KeyWords(key));
  const std::uint64_t limit = 4 * static_cast<std::uint64_t>(words.size() - 1);
  const std::uint64_t m = words.back();
  // L - 3 <= m <= L, with L - 3 taken as 0 for a one-word block.
  if (m > limit || m + 3 < limit) return std::nullopt;
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(m));
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
  return plain;
}

}  // namespace VardelEngine
