#include "boot/module_image_check.h"

#include <string_view>

#include "core/logger_helper.h"
#include "loader/config.h"
#include "platform/system/main_thread.h"
#include "update/package_version.h"

namespace {

bool warnedUnverified = false;

}  // namespace

bool ModuleImageCheck::Enabled() {
  VARDEL_MAIN_THREAD_ONLY();
  if (!PublicKeyHex.empty()) return true;
  if (!warnedUnverified) {
    warnedUnverified = true;
    VardelEngine::LoggerHelper::Warning("ModuleImageCheck: no signing key is set; module images load unverified");
  }
  return false;
}

std::string ModuleImageCheck::Verify(std::span<const std::uint8_t> image, std::span<const std::uint8_t> signature) {
  VARDEL_MAIN_THREAD_ONLY();
  VardelEngine::ContentSignature::Statement statement;
  std::string why = VardelEngine::ContentSignature::Verify(
      {reinterpret_cast<const char*>(signature.data()), signature.size()},
      {reinterpret_cast<const char*>(image.data()), image.size()}, "the image", &statement);
  if (!why.empty()) return why;
  namespace PackageVersion = VardelEngine::PackageVersion;
  if (!statement.rollback && PackageVersion::Compare(PackageVersion::Operand(config::assetsVersion),
                                                     PackageVersion::Operand(statement.version)) > 0) {
    return "it is signed for version " + statement.version + ", older than the held " + config::assetsVersion;
  }
  return {};
}
