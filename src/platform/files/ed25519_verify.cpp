/*
 * Decodes the hex key, wraps it as an OpenSSL key and verifies the whole message in one call; each
 * step that fails returns its own reason, and an empty string means the signature matched.
 */
#include "platform/files/ed25519_verify.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

bool HexToBytes(std::string_view hex, std::vector<unsigned char>* out) {
  if (hex.size() % 2 != 0) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = nibble(hex[i]);
    const int low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    // "1f" gives 1 * 16 + 15 = 31. Bytes before a bad digit stay in the output, so it counts only
    // when the result is true.
    out->push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return true;
}

}  // namespace

std::string VerifyEd25519(std::string_view publicKeyHex, std::span<const std::uint8_t> message,
                          std::span<const std::uint8_t> signature) {
  std::vector<unsigned char> key;
  if (!HexToBytes(publicKeyHex, &key) || key.size() != 32) return "the signing key setting is not 64 hex digits";
  if (signature.size() != 64) return "the signature is not 64 bytes";
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest argument must be null, because Ed25519 does its own hashing.
  if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return "the signing key cannot be used";
  }
  // A mismatch gives 0 and other errors may be negative, so only exactly 1 is accepted.
  if (EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) != 1) {
    return "the signature does not match";
  }
  return {};
}

}  // namespace platform
