// Steps every active tween of the running player once per frame. The player
// owns it (created by the first tween); it never holds the run loop awake.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/objects/frame_system.h"
#include "platform/system/export.h"

namespace platform {

class Player;
class Tween;

class VARDEL_API TweenSystem final : public FrameSystem {
 public:
  explicit TweenSystem(Player* player) : player_(player) {}
  // The running player's system, created on first use; null without a player.
  static TweenSystem* Current();

  void Add(std::shared_ptr<Tween> tween);
  std::size_t activeCount() const { return tweens_.size() + added_.size(); }

  void Step() override;
  bool HasPendingWork() const override { return false; }
  void WaitForWork(double) override {}

 private:
  Player* player_;
  std::vector<std::shared_ptr<Tween>> tweens_;
  std::vector<std::shared_ptr<Tween>> added_;
};

}  // namespace platform
