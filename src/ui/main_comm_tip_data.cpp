#include "ui/main_comm_tip_data.h"

#include "platform/objects/game_object.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text.h"
#include "util/main_string_helper.h"

namespace VardelEngine {
namespace {

void SetShown(platform::Transform* button, bool shown) {
  if (button) button->gameObject()->SetActive(shown);
}

void SetText(platform::Text* label, const std::string& text) {
  if (label) label->set_text(text);
}

}  // namespace

void MainCommTipData::Awake() {
  // The buttons stay hidden until Init chooses among them. Awake has to run before Init, or it
  // would hide them again.
  SetShown(lButton_tf, false);
  SetShown(mButton_tf, false);
  SetShown(rButton_tf, false);
}

void MainCommTipData::Init(const MainTipParam& param) {
  mMainTipParam = param;
  SetText(title_lbl, param.Title);
  // Server messages may style themselves, but stay inside the message colour
  // and a bounded size.
  SetText(content_lbl, MainStringHelper::BuildStringFormat("<color=#381414>{0}</color>",
                                                           platform::RichText::Contain(param.Text, kMaxMessageBytes)));
  SetText(lButtonFont_lbl, param.LButtonFont);
  SetText(mButtonFont_lbl, param.MButtonFont);
  SetText(rButtonFont_lbl, param.RButtonFont);
  SetShown(mButton_tf, param.isOneButton);
  SetShown(lButton_tf, !param.isOneButton);
  SetShown(rButton_tf, !param.isOneButton);
}

void MainCommTipData::Close(const MainTipManager::ButtonClick* callback) {
  if (closed_) return;
  // Set before the callback runs, so a press or close that the callback itself causes is ignored.
  closed_ = true;
  // The callback lives inside this component, so it runs before the dialog is destroyed.
  if (callback && *callback) (*callback)();
  platform::Destroy(gameObject());
}

// A click before Init finds no parameters and simply closes the dialog.
void MainCommTipData::LClick() { Close(mMainTipParam ? &mMainTipParam->LCallBack : nullptr); }
void MainCommTipData::MClick() { Close(mMainTipParam ? &mMainTipParam->MCallBack : nullptr); }
void MainCommTipData::RClick() { Close(mMainTipParam ? &mMainTipParam->RCallBack : nullptr); }

void MainCommTipData::CloseClick() {
  if (!mMainTipParam) {
    Close(nullptr);
    return;
  }
  const MainTipParam& param = *mMainTipParam;
  // The close button has its own callback when one is given. Otherwise it acts as the middle
  // button in a one-button dialog and as the left one in a two-button dialog.
  if (param.XXCallBack) {
    Close(&param.XXCallBack);
  } else {
    Close(param.isOneButton ? &param.MCallBack : &param.LCallBack);
  }
}

bool MainCommTipData::OnButton(std::string_view method) {
  if (method == "LClick")
    LClick();
  else if (method == "MClick")
    MClick();
  else if (method == "RClick")
    RClick();
  else if (method == "CloseClick")
    CloseClick();
  else
    return false;
  // Returning false for other names makes Button::Press log that the handler is missing.
  return true;
}

void MainCommTipData::ApplyTemplateFields(const platform::TemplateFields& fields) {
  // Gives null for an object the template does not name, which SetShown accepts.
  auto transformOf = [&](const char* key) -> platform::Transform* {
    auto* object = fields.GetGameObject(key);
    return object ? object->transform() : nullptr;
  };
  black_go = fields.GetGameObject("black_go");
  title_lbl = fields.GetComponent<platform::Text>("title_lbl");
  content_lbl = fields.GetComponent<platform::Text>("content_lbl");
  lcloseButton_tf = transformOf("lcloseButton_tf");
  lButton_tf = transformOf("lButton_tf");
  mButton_tf = transformOf("mButton_tf");
  rButton_tf = transformOf("rButton_tf");
  lButtonFont_lbl = fields.GetComponent<platform::Text>("lButtonFont_lbl");
  mButtonFont_lbl = fields.GetComponent<platform::Text>("mButtonFont_lbl");
  rButtonFont_lbl = fields.GetComponent<platform::Text>("rButtonFont_lbl");
}

}  // namespace VardelEngine
