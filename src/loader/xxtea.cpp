#include "loader/xxtea.h"

#include <bit>
#include <cstring>

namespace VardelEngine {

namespace {

inline std::uint32_t Mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e,
                        const Xxtea::Key& key) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// Word access for the rounds: native words, or little-endian words in bytes.
struct NativeWords {
  std::uint32_t* v;
  std::uint32_t get(std::size_t i) const { return v[i]; }
  void set(std::size_t i, std::uint32_t w) const { v[i] = w; }
};

struct LittleEndianBytes {
  std::uint8_t* v;
  std::uint32_t get(std::size_t i) const {
    std::uint32_t w;
    std::memcpy(&w, v + 4 * i, 4);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
    return w;
  }
  void set(std::size_t i, std::uint32_t w) const {
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
    std::memcpy(v + 4 * i, &w, 4);
  }
};

// The rounds work on a local copy of the key: stores to the words cannot
// alias it, so it need not be reloaded after every store.
template <class Words>
void EncryptBlock(Words v, std::size_t n, const Xxtea::Key& keyWords) {
  if (n < 2) return;
  const Xxtea::Key key = keyWords;
  std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
  std::uint32_t sum = 0;
  std::uint32_t z = v.get(n - 1);
  do {
    sum += Xxtea::kDelta;
    const std::uint32_t e = (sum >> 2) & 3;
    std::size_t p = 0;
    for (; p < n - 1; ++p) {
      const std::uint32_t y = v.get(p + 1);
      z = v.get(p) + Mx(sum, y, z, p, e, key);
      v.set(p, z);
    }
    const std::uint32_t y = v.get(0);
    z = v.get(n - 1) + Mx(sum, y, z, p, e, key);
    v.set(n - 1, z);
  } while (--rounds != 0);
}

template <class Words>
void DecryptBlock(Words v, std::size_t n, const Xxtea::Key& keyWords) {
  if (n < 2) return;
  const Xxtea::Key key = keyWords;
  std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
  std::uint32_t sum = rounds * Xxtea::kDelta;
  std::uint32_t y = v.get(0);
  do {
    const std::uint32_t e = (sum >> 2) & 3;
    std::size_t p = n - 1;
    for (; p > 0; --p) {
      const std::uint32_t z = v.get(p - 1);
      y = v.get(p) - Mx(sum, y, z, p, e, key);
      v.set(p, y);
    }
    const std::uint32_t z = v.get(n - 1);
    y = v.get(0) - Mx(sum, y, z, 0, e, key);
    v.set(0, y);
    sum -= Xxtea::kDelta;
  } while (--rounds != 0);
}

}  // namespace

Xxtea::Key Xxtea::KeyWords(std::string_view key) {
  std::array<std::uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), key.data(), key.size() < bytes.size() ? key.size() : bytes.size());
  Key words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = LittleEndianBytes{bytes.data()}.get(i);
  return words;
}

std::vector<std::uint32_t> Xxtea::ToWords(std::span<const std::uint8_t> data) {
  std::vector<std::uint32_t> words((data.size() + 3) / 4, 0);
  for (std::size_t i = 0; i < data.size(); ++i) words[i / 4] |= static_cast<std::uint32_t>(data[i]) << (8 * (i % 4));
  return words;
}

void Xxtea::EncryptWords(std::span<std::uint32_t> words, const Key& key) {
  EncryptBlock(NativeWords{words.data()}, words.size(), key);
}

void Xxtea::DecryptWords(std::span<std::uint32_t> words, const Key& key) {
  DecryptBlock(NativeWords{words.data()}, words.size(), key);
}

std::vector<std::uint8_t> Xxtea::Encrypt(std::span<const std::uint8_t> plain, std::string_view key) {
  const std::size_t n = (plain.size() + 3) / 4 + 1;
  std::vector<std::uint8_t> out;
  out.reserve(4 * n);
  out.assign(plain.begin(), plain.end());
  out.resize(4 * n);  // zeroes the padding and the length word only
  const LittleEndianBytes words{out.data()};
  words.set(n - 1, static_cast<std::uint32_t>(plain.size()));
  EncryptBlock(words, n, KeyWords(key));
  return out;
}

std::optional<std::vector<std::uint8_t>> Xxtea::Decrypt(std::span<const std::uint8_t> data, std::string_view key) {
  if (data.empty()) return std::vector<std::uint8_t>{};
  const std::size_t n = (data.size() + 3) / 4;
  // One buffer: the ciphertext is copied in, decrypted in place and cut to
  // the plaintext length; only the padding of a partial last word is zeroed.
  std::vector<std::uint8_t> plain;
  plain.reserve(4 * n);
  plain.assign(data.begin(), data.end());
  plain.resize(4 * n);
  const LittleEndianBytes words{plain.data()};
  DecryptBlock(words, n, KeyWords(key));
  const std::uint64_t limit = 4 * static_cast<std::uint64_t>(n - 1);
  const std::uint64_t m = words.get(n - 1);
  // L - 3 <= m <= L, with L - 3 taken as 0 for a one-word block.
  if (m > limit || m + 3 < limit) return std::nullopt;
  plain.resize(static_cast<std::size_t>(m));
  return plain;
}

}  // namespace VardelEngine
