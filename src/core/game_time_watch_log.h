// GameTimeWatchLog: named milestone timers. In this layer every call returns
// at once and records nothing; the boot sequence and the update service call
// them at their milestones so a build that measures can fill them in.
//
// Thread-safety: stateless.
#pragma once

#include <string_view>

#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API GameTimeWatchLog {
 public:
  static void GameUpdateLoadWatchStart() {}
  static void GameUpdateLoadWatchPrint(std::string_view /*msg*/) {}
  static void GameUpdateLoadWatchStop() {}
  static void GameStartGameToRoleWatchStart() {}
  static void GameStartGameToRoleWatchPrint(std::string_view /*msg*/) {}
  static void GameStartGameToRoleWatchStop() {}
  static void GameEnterMapWatchStart() {}
  static void GameEnterMapWatchPrint(std::string_view /*msg*/) {}
  static void GameEnterMapWatchStop() {}
};

}  // namespace VardelEngine
