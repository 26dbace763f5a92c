// The terminal front end: shows the UI canvases as text and answers their
// buttons from the keyboard, once per frame, without ever blocking the frame.
//
//   platform::TerminalFrontEnd::Options options;
//   options.answers = "1*3,quit";                   // --answer
//   platform::TerminalFrontEnd::Install(player, options);
//
// On a terminal it draws the whole screen (alternate screen, redrawn only
// when it changes); otherwise it prints the lines that are new in a frame
// (status lines, dialog boxes), leaving out the moving bars. Keys 1-9 press
// the numbered button of the newest dialog. Answer rules (AnswerRules) answer
// each new dialog by themselves: the given ones, or, when there is no
// standard input at all (closed, /dev/null, at its end), the unattended
// default. A dialog no rule is left for quits the run with exit code 3; one
// a rule leaves up waits for a key, and goes back to the rules when the
// input ends.
//
// Thread-safety: main thread only.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontend/answer_rules.h"
#include "platform/frontend/dialog_answerer.h"
#include "platform/frontend/text_grid.h"
#include "platform/objects/frame_system.h"
#include "platform/system/export.h"

namespace platform {

class Player;
struct DrawList;

class VARDEL_API TerminalFrontEnd final : public FrameSystem {
 public:
  static constexpr int kNoAnswerExitCode = DialogAnswerer::kNoAnswerExitCode;

  struct Options {
    int inputFd = 0;
    int outputFd = 1;
    std::optional<std::string> answers;  // rules; checked by Install's caller
    int columns = 0;                     // 0: the terminal's size, or 80 x 24
    int rows = 0;
  };

  // Adds the front end to `player`, which owns it. Null with `error` set when
  // the answer rules do not parse.
  static TerminalFrontEnd* Install(Player& player, const Options& options, std::string* error);

  TerminalFrontEnd(Player& player, Options options, AnswerRules rules);
  ~TerminalFrontEnd() override;

  void Step() override;
  bool HasPendingWork() const override { return false; }
  void WaitForWork(double) override {}

  // Renders one frame into the grid without writing it (benchmarks).
  const TextGrid& RenderOnly();
  bool rulesActive() const { return answerer_.active(); }

 private:
  enum class Input { Keyboard, Stream, None };
  void ReadKeys(const DrawList& list);
  // Hands the dialogs to the unattended rules unless rules were given.
  void Unattended();
  void Draw();
  void WriteOut(const std::string& text);
  void Resize();

  Player& player_;
  Options options_;
  DialogAnswerer answerer_;
  Input input_ = Input::None;
  bool fullScreen_ = false;
  bool screenEntered_ = false;
  bool rawMode_ = false;
  termios savedTermios_{};
  TextGrid grid_{80, 24};
  std::string shown_;                   // full screen: the text last drawn
  std::vector<std::string> shownRows_;  // line mode: the rows last seen
};

}  // namespace platform
