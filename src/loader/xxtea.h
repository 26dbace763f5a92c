// XXTEA (corrected block TEA) with the conventions the content build pipeline
// and the boot code share:
//   key   UTF-8 bytes, cut or zero-padded to 16, four little-endian words;
//   data  little-endian words, a trailing partial word zero-padded; the whole
//         buffer is one block, delta 0x9E3779B9, 6 + 52 / W passes;
//   length the last decrypted word is the plaintext length m; with
//         L = 4 * (W - 1) the result is the first m bytes when L - 3 <= m <= L.
// Any other length word means a wrong key or damaged data: no result.
// An empty input comes back empty.
//
//   auto plain = Xxtea::Decrypt(image, BuildSettings::kGameModuleKey);
//   if (!plain) ...;   // wrong key or damaged image
//   auto image = Xxtea::Encrypt(module, key);   // what the pipeline ships
//
// Both directions work on one output buffer with word loads and stores in
// little-endian order, so a 20 MB image costs one copy and the rounds.
//
// Thread-safety: stateless.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace VardelEngine {

class Xxtea {
 public:
  static constexpr std::uint32_t kDelta = 0x9E3779B9u;
  using Key = std::array<std::uint32_t, 4>;

  static std::optional<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> data, std::string_view key);
  // The plaintext's words plus one word holding its length, encrypted as one
  // block and written out little-endian.
  static std::vector<std::uint8_t> Encrypt(std::span<const std::uint8_t> plain, std::string_view key);

  // The four key words of a text key.
  static Key KeyWords(std::string_view key);
  // Little-endian words of `data`, the last one zero-padded.
  static std::vector<std::uint32_t> ToWords(std::span<const std::uint8_t> data);
  // En- or decrypts `words` in place as one block; fewer than two words are
  // left alone.
  static void EncryptWords(std::span<std::uint32_t> words, const Key& key);
  static void DecryptWords(std::span<std::uint32_t> words, const Key& key);
};

}  // namespace VardelEngine
