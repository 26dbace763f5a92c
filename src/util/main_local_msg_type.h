// Message ids the client layer defines for the message dispatcher.
#pragma once

#include <cstdint>

#include "platform/system/export.h"

namespace VardelEngine {

struct VARDEL_API MainLocalMsgType {
  // Tip text for the update loading screen.
  static constexpr std::int32_t UPDATE_LOADING_TIP = 100238;
  // Defined for the game logic; the client layer does not send them.
  static constexpr std::int32_t UPDATE_CHECK_COMPLETE = 100239;
  static constexpr std::int32_t OBB_CHECK_COMPLETE = 100241;
};

}  // namespace VardelEngine
