// Answers each new dialog of a frame by the answer rules, once: presses the
// button a rule names, or quits the run (exit code kNoAnswerExitCode) when a
// rule says so or no rule is left. Both front ends use it.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/frontend/answer_rules.h"

namespace platform {

struct DrawList;

class VARDEL_API DialogAnswerer {
 public:
  static constexpr int kNoAnswerExitCode = 3;

  void Activate(AnswerRules rules);
  bool active() const { return active_; }
  // Answers the newest dialog of `list` if it is new.
  void Step(const DrawList& list);

 private:
  AnswerRules rules_;
  bool active_ = false;
  std::uint64_t answered_ = 0;
};

}  // namespace platform
