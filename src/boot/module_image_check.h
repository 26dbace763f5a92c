// Checks a decrypted module or supplement image against its detached
// Ed25519 signature (the file "<image>.sig" beside it in the update list,
// written by the content build pipeline) before anything loads it.
//
//   if (ModuleImageCheck::Enabled()) {
//     std::string why = ModuleImageCheck::Verify(image, signature);
//     if (!why.empty()) ...;   // not loaded
//   }
//
// The public key is the build setting kModuleSigningPublicKey (64 hex
// digits) unless replaced before the hand-over. With an empty key images are
// not verified: Enabled() is false and says so once per process.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "loader/build_settings.h"

class ModuleImageCheck {
 public:
  static inline std::string PublicKeyHex{VardelEngine::BuildSettings::kModuleSigningPublicKey};
  static inline const std::string kSignatureSuffix = ".sig";

  // False (with a one-time warning) when no key is set.
  static bool Enabled();
  // Empty when `signature` is the key's signature of `image`; otherwise why.
  static std::string Verify(std::span<const std::uint8_t> image, std::span<const std::uint8_t> signature);
};
