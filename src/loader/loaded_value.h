// The values a load hands to its callback, by result kind. Every value is a
// std::shared_ptr inside the std::any, so the followers of one download and
// the managed table share one object; an empty std::any is the null result.
//
//   BYTES        std::shared_ptr<std::vector<std::uint8_t>>
//   TEXT         std::shared_ptr<const std::string>
//   ASSETBUNDLE  std::shared_ptr<platform::AssetBundle>
//   MAIN_ASSET   std::shared_ptr<platform::Object> (the first asset)
//   TEXTURE      std::shared_ptr<platform::Object> (a platform::Texture2D, or
//                the first asset of a scrambled bundle)
//
//   if (auto bytes = LoadedValue::Bytes(retValue)) Use(*bytes);
//   auto texture = LoadedValue::As<platform::Texture2D>(retValue);
//
// Thread-safety: stateless.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bundle/asset_bundle.h"
#include "platform/objects/object.h"
#include "platform/system/export.h"

namespace VardelEngine {

using LoadedBytes = std::shared_ptr<std::vector<std::uint8_t>>;
using LoadedText = std::shared_ptr<const std::string>;

struct VARDEL_API LoadedValue {
  static LoadedBytes Bytes(const std::any& value) {
    const auto* bytes = std::any_cast<LoadedBytes>(&value);
    return bytes ? *bytes : nullptr;
  }
  static LoadedText Text(const std::any& value) {
    const auto* text = std::any_cast<LoadedText>(&value);
    return text ? *text : nullptr;
  }
  static std::shared_ptr<platform::AssetBundle> Bundle(const std::any& value) {
    const auto* bundle = std::any_cast<std::shared_ptr<platform::AssetBundle>>(&value);
    return bundle ? *bundle : nullptr;
  }
  // The engine object in `value` (an asset, a texture or a bundle) as T; null
  // when it holds none or another type.
  template <class T>
  static std::shared_ptr<T> As(const std::any& value) {
    if (const auto* object = std::any_cast<std::shared_ptr<platform::Object>>(&value)) {
      return std::dynamic_pointer_cast<T>(*object);
    }
    if (auto bundle = Bundle(value)) return std::dynamic_pointer_cast<T>(bundle);
    return nullptr;
  }
};

}  // namespace VardelEngine
