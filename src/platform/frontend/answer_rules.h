// Rules that answer dialogs when nobody is at the keyboard, so an unattended
// run never waits forever.
//
//   RULES  := RULE ("," RULE)*
//   RULE   := [TEXT "="] ACTION ["*" N]
//   ACTION := a button number (1 = the first button that takes input), a
//             button caption, "quit", or "leave" (the dialog stays up
//             unanswered, for a person or a screenshot to find)
//
// A rule applies to a dialog whose title or message contains TEXT (any
// dialog without TEXT), at most N times (once without "*N"; "*0" never).
// For each new dialog the first rule that applies and is not used up is
// taken. "1*3,quit" presses the first button of three dialogs, then quits;
// "1,leave" presses the first button of one and leaves the next one up.
//
// Thread-safety: a value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"

namespace platform {

class VARDEL_API AnswerRules {
 public:
  // The rules of an unattended run without --answer.
  static constexpr const char* kUnattended = "1*3,quit";

  struct Answer {
    bool quit = false;
    bool leave = false;
    int button = 0;       // > 0: press this button
    std::string caption;  // otherwise: press the button with this caption
  };

  // False with `error` set for a malformed rule list.
  static bool Parse(std::string_view text, AnswerRules* out, std::string* error);

  // The answer for a dialog showing `text` (its title and message); none when
  // no rule is left for it. Takes one use of the rule.
  std::optional<Answer> Take(std::string_view text);
  bool empty() const { return rules_.empty(); }

 private:
  struct Rule {
    std::string match;
    Answer answer;
    int left = 1;
  };
  std::vector<Rule> rules_;
};

}  // namespace platform
