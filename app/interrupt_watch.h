// The player's one interrupt path, the same for every front end: SIGINT or
// SIGTERM ends the run at the next frame with exit code 130, and the line
// from `progress` (how far the update got) is logged and kept for the
// player to print once its front end has given the screen back. A second
// signal before that frame ends the process at once through the handler
// that was there before (the terminal's, which restores the terminal).
//
//   InterruptWatch::Install(player, [] { return ProgressLine(); });
//   int code = player.Run(60);
//   if (auto line = watch->line()) std::fprintf(stderr, "%s\n", line->c_str());
//
// Thread-safety: the signal handler only sets a flag; the rest runs on the
// main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/objects/frame_system.h"

namespace platform {
class Player;
}

namespace vardel::player {

class InterruptWatch final : public platform::FrameSystem {
 public:
  static constexpr int kExitCode = 130;

  // Adds the watch to `player`, which owns it, and takes over the signals.
  static InterruptWatch* Install(platform::Player& player, std::function<std::string()> progress);
  ~InterruptWatch() override;

  void Step() override;
  bool HasPendingWork() const override { return false; }
  void WaitForWork(double) override {}

  // The line of the interrupt, once there was one.
  const std::optional<std::string>& line() const { return line_; }

 private:
  InterruptWatch(platform::Player& player, std::function<std::string()> progress);

  platform::Player& player_;
  std::function<std::string()> progress_;
  std::optional<std::string> line_;
};

}  // namespace vardel::player
