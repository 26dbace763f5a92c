/*
 * Runs the answer rules over each frame's dialogs without drawing or reading input, passing false
 * for othersAnswer so that a "leave" rule ends the run instead of waiting.
 */
#include "platform/frontend/headless_front_end.h"

#include <memory>

#include "platform/objects/player.h"
#include "platform/ui/draw_list.h"

namespace platform {

HeadlessFrontEnd* HeadlessFrontEnd::Install(Player& player, const std::optional<std::string>& answers,
                                            std::string* error) {
  AnswerRules rules;
  if (!AnswerRules::Parse(answers.value_or(AnswerRules::kUnattended), &rules, error)) return nullptr;
  std::unique_ptr<HeadlessFrontEnd> front(new HeadlessFrontEnd(player));
  front->answerer_.Activate(std::move(rules));
  return static_cast<HeadlessFrontEnd*>(player.AdoptFrameSystem(std::move(front)));
}

void HeadlessFrontEnd::Step() { answerer_.Step(BuildDrawList(player_.scene()), false); }

}  // namespace platform
