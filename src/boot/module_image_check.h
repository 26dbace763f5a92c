// Checks a decrypted module or supplement image against its detached
// signature (the file "<image>.sig" beside it in the update list, written by
// the content build pipeline; loader/content_signature.h) before anything
// loads it. An image signed for a version older than the content version the
// device holds is refused unless its statement marks a rollback.
//
//   if (ModuleImageCheck::Enabled()) {
//     std::string why = ModuleImageCheck::Verify(image, signature);
//     if (!why.empty()) ...;   // not loaded
//   }
//
// The public key is the content signing key (loader/content_signature.h),
// the one the update list is checked with too. With an empty key images are
// not verified: Enabled() is false and says so once per process.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "loader/content_signature.h"
#include "platform/system/export.h"

class VARDEL_API ModuleImageCheck {
 public:
  static inline std::string& PublicKeyHex = VardelEngine::ContentSignature::publicKeyHex;
  static inline const std::string kSignatureSuffix = ".sig";

  // False (with a one-time warning) when no key is set.
  static bool Enabled();
  // Empty when `signature` is the key's signature of `image` for a version
  // the device may take; otherwise why.
  static std::string Verify(std::span<const std::uint8_t> image, std::span<const std::uint8_t> signature);
};
