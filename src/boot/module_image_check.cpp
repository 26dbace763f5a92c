#include "boot/module_image_check.h"

#include "core/logger_helper.h"
#include "platform/ed25519_verify.h"

namespace {

bool warnedUnverified = false;

}  // namespace

bool ModuleImageCheck::Enabled() {
  if (!PublicKeyHex.empty()) return true;
  if (!warnedUnverified) {
    warnedUnverified = true;
    VardelEngine::LoggerHelper::Warning("ModuleImageCheck: no signing key is set; module images load unverified");
  }
  return false;
}

std::string ModuleImageCheck::Verify(std::span<const std::uint8_t> image, std::span<const std::uint8_t> signature) {
  std::string why = platform::VerifyEd25519(PublicKeyHex, image, signature);
  if (why == "the signature does not match") why += " the image";
  return why;
}
