// MainCommTipData: the component of the "tippanel" dialog. Init fills the
// title, the message (in the message colour; its own colour, bold, italic
// and size tags apply inside it, kMaxMessageBytes of it at most) and the
// captions, and shows the middle button or the left
// and right ones. A press runs its callback and destroys the dialog; only the
// first press counts.
//
// Template fields: "black_go", "title_lbl", "content_lbl", "lcloseButton_tf",
// "lButton_tf", "mButton_tf", "rButton_tf", "lButtonFont_lbl",
// "mButtonFont_lbl", "rButtonFont_lbl". Buttons call "LClick", "MClick",
// "RClick" and "CloseClick".
//
// Thread-safety: main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/objects/component.h"
#include "platform/objects/template_fields.h"
#include "platform/system/export.h"
#include "platform/ui/button.h"
#include "ui/main_tip_manager.h"

namespace platform {
class Text;
class Transform;
}  // namespace platform

namespace VardelEngine {

class VARDEL_API MainCommTipData : public platform::Component,
                                   public platform::TemplateFieldReceiver,
                                   public platform::ButtonHandler {
 public:
  platform::GameObject* black_go = nullptr;
  platform::Text* title_lbl = nullptr;
  platform::Text* content_lbl = nullptr;
  platform::Transform* lcloseButton_tf = nullptr;
  platform::Transform* lButton_tf = nullptr;
  platform::Transform* mButton_tf = nullptr;
  platform::Transform* rButton_tf = nullptr;
  platform::Text* lButtonFont_lbl = nullptr;
  platform::Text* mButtonFont_lbl = nullptr;
  platform::Text* rButtonFont_lbl = nullptr;
  std::optional<MainTipParam> mMainTipParam;

  static constexpr std::size_t kMaxMessageBytes = 4096;

  void Init(const MainTipParam& param);
  void LClick();
  void MClick();
  void RClick();
  void CloseClick();

  void Awake() override;
  void ApplyTemplateFields(const platform::TemplateFields& fields) override;
  bool OnButton(std::string_view method) override;

 private:
  // Runs `callback` (when set) once and destroys the dialog.
  void Close(const MainTipManager::ButtonClick* callback);
  bool closed_ = false;
};

}  // namespace VardelEngine
