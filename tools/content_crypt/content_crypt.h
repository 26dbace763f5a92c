// The content pipeline's side of the payload protection.
//
//   content_crypt::Scramble(bundleBytes, 17, &error);      // loader descrambles
//   auto image = content_crypt::XxteaEncrypt(module, key);  // boot decrypts
//
// Scramble raises every byte i of the first 4096 by `amount` + i / 512. The
// loader restores byte i as s[i] - s[4] - i / 512 + K, so only payloads whose
// byte 4 is K (every content bundle: K is the fifth signature byte) can be
// scrambled; `amount` must not be 0, or the result would still look plain.
// Amounts up to 255 - the largest signature byte keep the shifted signature
// from wrapping, so carrier-network checks accept it (kMaxPlainAmount).
//
// XxteaEncrypt is the loader's Xxtea::Encrypt: the plaintext's little-endian
// words (the last one zero-padded) and its length as one more word, encrypted
// as one block with the key cut or zero-padded to 16 UTF-8 bytes.
//
// Thread-safety: stateless.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loader/payload_checks.h"

namespace content_crypt {

// 255 - the largest signature byte.
inline constexpr std::uint8_t kMaxPlainAmount =
    0xFF - *std::max_element(VardelEngine::PayloadChecks::BundleOriginBytes.begin(),
                             VardelEngine::PayloadChecks::BundleOriginBytes.end());

// Scrambles in place; false with `error` when the payload cannot carry it.
bool Scramble(std::span<std::uint8_t> payload, std::uint8_t amount, std::string* error, std::uint8_t constant = 0);
std::vector<std::uint8_t> XxteaEncrypt(std::span<const std::uint8_t> plain, std::string_view key);
// Encrypts `words` as one block as they are (no length word added) and
// writes them out little-endian; fewer than two words are left as they are.
std::vector<std::uint8_t> XxteaEncryptWords(std::vector<std::uint32_t> words, std::string_view key);

}  // namespace content_crypt
