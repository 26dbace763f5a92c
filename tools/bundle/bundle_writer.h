// Writes content bundles (layout in platform/bundle/bundle_format.h).
//
//   bundle::BundleWriter writer("ui");
//   writer.AddAsset(platform::AssetKind::Template, "tippanel", templateJson);
//   writer.AddAsset(platform::AssetKind::AudioClip, "click", mp3Bytes, "mp3");
//   std::vector<std::uint8_t> bytes = writer.Build();
//
// Names must be unique, non-empty and at most kMaxNameLength bytes; AddAsset
// refuses others (returns false) so every bundle written can be read back.
//
// Thread-safety: a writer is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/bundle/bundle_format.h"

namespace bundle {

class BundleWriter {
 public:
  explicit BundleWriter(std::string bundleName = {});

  bool AddDependency(std::string bundleName);
  bool AddAsset(platform::AssetKind kind, std::string name, std::vector<std::uint8_t> bytes, std::string info = {});
  bool AddAsset(platform::AssetKind kind, std::string name, std::string_view text, std::string info = {});

  std::vector<std::uint8_t> Build() const;
  // Writes the bundle to `path` (replacing it); false with `error` on failure.
  bool WriteFile(const std::string& path, std::string* error) const;

 private:
  struct Asset {
    platform::AssetKind kind;
    std::string name;
    std::string info;
    std::vector<std::uint8_t> bytes;
  };
  std::string name_;
  std::vector<std::string> dependencies_;
  std::vector<Asset> assets_;
  std::unordered_set<std::string> assetNames_;
};

}  // namespace bundle
