// A subsystem the player steps once per frame after routines (HTTP transfers,
// bundle loads), and that can tell the headless run loop whether work is in
// flight and wait for it.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/system/export.h"

namespace platform {

class VARDEL_API FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  // Completes whatever finished since the last frame.
  virtual void Step() = 0;
  // True while transfers or loads are in flight.
  virtual bool HasPendingWork() const = 0;
  // Blocks for at most `seconds` until there is something to complete.
  virtual void WaitForWork(double seconds) = 0;
};

}  // namespace platform
