// The boot tests' game: the probe module (its BootProbe component says when
// the root template runs), encrypted as module images are, and a root bundle
// whose template holds that component.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "bundle/bundle_writer.h"
#include "loader/build_settings.h"
#include "loader/xxtea.h"

namespace boot_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Encrypted(const Bytes& plain) {
  return VardelEngine::Xxtea::Encrypt(plain, VardelEngine::BuildSettings::kGameModuleKey);
}

inline Bytes ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Bytes ProbeModule() { return ReadBytes(VARDEL_BOOT_PROBE_MODULE); }

inline Bytes RootBundle() {
  bundle::BundleWriter writer("projectroot");
  writer.AddAsset(platform::AssetKind::Template, "ProjectRoot",
                  std::string_view(R"({"name": "ProjectRoot", "components": [{"type": "BootProbe"}]})"));
  return writer.Build();
}

}  // namespace boot_test
