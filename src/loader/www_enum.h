// WWWEnum: the kind of result a load request asks for.
#pragma once

#include <cstdint>

namespace VardelEngine {

enum class WWWEnum : std::int32_t {
  BYTES = 0,        // the downloaded bytes
  TEXT = 1,         // the body decoded as text
  ASSETBUNDLE = 2,  // the opened content bundle
  MAIN_ASSET = 3,   // the first asset of the bundle
  TEXTURE = 4,      // a decoded texture, or the first asset of a scrambled bundle
};

}  // namespace VardelEngine
