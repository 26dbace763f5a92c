// The boot scene: what the player loads at start. It holds the boot
// component LoadDll, the settings component GameConfigManager, the launcher
// UI canvas with its UI camera, and the update loading panel (hidden until
// the channel SDK has initialised).
//
//   platform::Player player;
//   LoadDll* boot = BuildBootScene();   // null (error line) without the launcher resources
//   player.Run();
//
// Every creation step has run when it returns: the settings component's
// first (paths, loader), then the boot component's; the first frame starts
// the update flow.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/system/export.h"

class LoadDll;

VARDEL_API LoadDll* BuildBootScene();
