// Ed25519 signature check over bytes, for the module images and the update
// list alike.
//
//   std::string why = platform::VerifyEd25519(publicKeyHex, message, signature);
//   if (!why.empty()) ...;   // refused
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Empty when `signature` is the signature of `message` under the public key
// `publicKeyHex` (64 hex digits); otherwise why ("...does not match").
std::string VerifyEd25519(std::string_view publicKeyHex, std::span<const std::uint8_t> message,
                          std::span<const std::uint8_t> signature);

}  // namespace platform
