// StaticData::SourceLoderType: the category numbers callers use as loader
// queue keys. Values without a user in this layer are for the game logic.
#pragma once

#include <cstdint>

#include "platform/system/export.h"

namespace InterSource {

struct VARDEL_API StaticData {
  enum class SourceLoderType : std::int32_t {
    NEW = 0,  // map data files of "data/vdm/"
    LOCALSTREAM = 1,
    STREAM = 2,
    ASSET = 3,          // UI panels
    VOKLOCALASSET = 4,  // bundle dependencies
    VOKASSET = 5,       // other game assets
    MAP = 6,            // map items
    TEXT = 7,           // texts, URL queries, form posts, game-module bytes
    BIGTEXTURE = 8,     // textures
    SAMLLTEXTURE = 9,   // small icons (path contains "/i/")
    NETSOURCE = 10,     // raw network data
    POOL = 11,
    ATLAS = 12,
    EFECT = 13,
    MP3 = 14,  // audio data bytes
    SKILL = 15,
  };
};

}  // namespace InterSource
