// Answers each new dialog of a frame by the answer rules, once: presses the
// button a rule names, leaves the dialog up when a rule says "leave" and
// something else can answer it (a key, a click), or quits the run (exit code
// kNoAnswerExitCode) when a rule says so, no rule is left, or a dialog would
// be left with nothing else to answer it. Every front end uses it.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>

#include "platform/frontend/answer_rules.h"
#include "platform/system/export.h"

namespace platform {

struct DrawList;

class VARDEL_API DialogAnswerer {
 public:
  static constexpr int kNoAnswerExitCode = 3;

  void Activate(AnswerRules rules);
  bool active() const { return active_; }
  // Answers the newest dialog of `list` if it is new. `othersAnswer`: keys
  // or clicks can still answer a dialog the rules leave up; once they cannot,
  // a dialog left earlier goes back to the rules.
  void Step(const DrawList& list, bool othersAnswer);

 private:
  AnswerRules rules_;
  bool active_ = false;
  std::uint64_t answered_ = 0;
  std::uint64_t left_ = 0;
};

}  // namespace platform
