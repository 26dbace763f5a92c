// The front end without a picture (--frontend none): nothing is drawn and no
// key is read, so every dialog is answered by the answer rules, the given
// ones or, without any, the unattended default; a dialog no rule is left for,
// or one a rule would leave up (nothing else could answer it), ends the run
// with DialogAnswerer::kNoAnswerExitCode.
//
//   platform::HeadlessFrontEnd::Install(player, "2,quit", &error);
//
// Thread-safety: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/frontend/dialog_answerer.h"
#include "platform/objects/frame_system.h"
#include "platform/system/export.h"

namespace platform {

class Player;

class VARDEL_API HeadlessFrontEnd final : public FrameSystem {
 public:
  // Adds the front end to `player`, which owns it. Null with `error` set when
  // the rules do not parse.
  static HeadlessFrontEnd* Install(Player& player, const std::optional<std::string>& answers, std::string* error);

  void Step() override;
  bool HasPendingWork() const override { return false; }
  void WaitForWork(double) override {}

 private:
  explicit HeadlessFrontEnd(Player& player) : player_(player) {}

  Player& player_;
  DialogAnswerer answerer_;
};

}  // namespace platform
