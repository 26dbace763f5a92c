/*
 * Takes each frame's draw list, asks the rules about its newest dialog and turns the answer into a
 * button press, a wait or a quit. Two ids carry the state between frames: answered_ is the dialog
 * last handled and left_ the one a rule left up, with 0 for none.
 */
#include "platform/frontend/dialog_answerer.h"

#include "platform/objects/application.h"
#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"
#include "platform/ui/button.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/text.h"

namespace platform {

void DialogAnswerer::Activate(AnswerRules rules) {
  rules_ = std::move(rules);
  active_ = true;
}

void DialogAnswerer::Step(const DrawList& list, bool othersAnswer) {
  VARDEL_MAIN_THREAD_ONLY();
  if (!active_ || list.dialogId == 0 || list.buttons.empty()) return;
  // A handled dialog is skipped, unless it was left up and othersAnswer has since turned false;
  // then it uses up a further rule.
  if (list.dialogId == answered_ && !(list.dialogId == left_ && !othersAnswer)) return;
  answered_ = list.dialogId;
  left_ = 0;
  std::string text;
  for (std::size_t i = list.dialogStart; i < list.items.size(); ++i) {
    const DrawItem& item = list.items[i];
    // Items that belong to a button are left out, so a rule's text cannot match a caption.
    if (item.text && item.button == 0) text += item.text->PlainText() + "\n";
  }
  const auto answer = rules_.Take(text);
  if (!answer || answer->quit) {
    Debug::LogWarning(std::string(answer ? "answer rules: quit" : "answer rules: no rule left") +
                      " at the dialog: " + text);
    Application::Quit(kNoAnswerExitCode);
    return;
  }
  if (answer->leave) {
    if (!othersAnswer) {
      Debug::LogWarning("answer rules: leave, but nothing else can answer the dialog: " + text);
      Application::Quit(kNoAnswerExitCode);
      return;
    }
    left_ = list.dialogId;
    Debug::Log("answer rules: left the dialog up: " + text);
    return;
  }
  int number = answer->button;
  // A numeric answer skips this search; a caption must match exactly, and the first match wins.
  for (std::size_t i = 0; number == 0 && i < list.buttons.size(); ++i) {
    const Text* caption = list.buttons[i]->Caption();
    if (caption && caption->PlainText() == answer->caption) number = static_cast<int>(i) + 1;
  }
  if (!list.Press(number)) {
    Debug::LogWarning("answer rules: the answer names no button of the dialog: " + text);
    Application::Quit(kNoAnswerExitCode);
    return;
  }
  Debug::Log("answer rules: pressed button " + std::to_string(number));
}

}  // namespace platform
