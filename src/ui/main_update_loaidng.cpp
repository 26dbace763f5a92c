/*
 * Drives the progress group from two sources: a looping tween that moves the fill and the glow,
 * and tip messages that set the text and bring the group up. Awake measures the bar, registers the
 * listener and requests the background picture, which is delivered to LoadDone. Showing and hiding
 * share the group's active flag and the one tween in valueTo, which PlayAni creates once and
 * afterwards only resumes. OnDestroy ends the tween and removes the listener.
 */
#include "ui/main_update_loaidng.h"

#include <string>

#include "core/msg_dispatch.h"
#include "loader/load_callback.h"
#include "loader/loaded_value.h"
#include "loader/net_load_data.h"
#include "platform/media/texture2d.h"
#include "platform/objects/game_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "ui/launcher_hooks.h"
#include "ui/main_auto_point_point_point.h"
#include "util/main_local_msg_type.h"

namespace VardelEngine {
namespace {

const MsgId kTipId{MainLocalMsgType::UPDATE_LOADING_TIP};

// Adding and removing the listener both build the action here, so the two calls name the same
// panel and method.
MsgAction TipListener(MainUpdateLoaidng* panel) { return MsgAction(panel, &MainUpdateLoaidng::UpdateLoadingTip); }

// A text may arrive as std::string or as a C string; a null pointer or a value of another type
// gives an empty text.
std::string TextOf(const std::any& param) {
  if (const auto* text = std::any_cast<std::string>(&param)) return *text;
  if (const auto* text = std::any_cast<const char*>(&param)) return *text ? *text : "";
  return {};
}

}  // namespace

void MainUpdateLoaidng::Awake() {
  if (progressSprite) {
    if (auto* rect = progressSprite->gameObject()->GetComponent<platform::RectTransform>()) {
      tranProgressW = rect->size().x;
    }
  }
  MsgDispatch::AddListener(kTipId, TipListener(this));
  SetLableText();
  // For an inactive group this creates the tween through PlayAni; the hide that follows pauses it
  // if the group was allowed to come up.
  ShowProgressUI();
  HideProgressUI();
  InterSource::NetLoadData::_instance().LoadTextureNoBytes(
      LauncherHooks::LoadingPictureUrl(), LoadCallback(this, &MainUpdateLoaidng::LoadDone), std::any());
  StretchButtonBg();
}

void MainUpdateLoaidng::Init() {
  SetLableText();
  ShowProgressUI();
}

void MainUpdateLoaidng::UpdateLoadingTip(const std::any& param) {
  if (ProgressTextAutoPoint) ProgressTextAutoPoint->SetText(TextOf(param));
  ShowProgressUI();
}

void MainUpdateLoaidng::SetLableText() {
  if (ProgressTextAutoPoint) ProgressTextAutoPoint->SetText(LauncherHooks::Text("Get_Version_Info"));
}

void MainUpdateLoaidng::ShowProgressUI() {
  if (_instance && _instance->activeSelf()) return;
  SetLableText();
  if (_instance && LauncherHooks::ProgressAllowed()) _instance->SetActive(true);
  PlayAni();
}

void MainUpdateLoaidng::HideProgressUI() {
  if (!_instance || !_instance->activeSelf()) return;
  _instance->SetActive(false);
  if (valueTo) valueTo->Pause();
}

void MainUpdateLoaidng::PlayAni() {
  if (valueTo) {
    // A bar left paused by a hide would look like a hang once shown again.
    if (_instance && _instance->activeInHierarchy()) valueTo->Play();
    return;
  }
  // The callback holds a Ref and tests it, so a tick that comes after the panel is gone does
  // nothing.
  platform::Ref<MainUpdateLoaidng> self(this);
  valueTo = platform::Tween::Float(0, 1, 3)
                ->SetLoops(-1, platform::LoopType::Restart)
                ->SetUpdate(true)
                ->OnUpdate([self](float value) {
                  if (self) self->OnUpdateValue(value);
                });
}

void MainUpdateLoaidng::OnUpdateValue(const std::any& param) {
  const auto* value = std::any_cast<float>(&param);
  if (!value) return;
  if (progressSprite) progressSprite->set_fillAmount(*value);
  // The offset is centred on zero: with a width of 400, a value of 0.25 gives 0.25 * 400 - 200 =
  // -100, and a full run goes from -200 to 200.
  if (progressEffect) progressEffect->localPosition.x = *value * tranProgressW - 0.5f * tranProgressW;
}

void MainUpdateLoaidng::LoadDone(const std::any& retValue, const std::any&) {
  // A background that did not load leaves the panel's own colour.
  if (!bg || !retValue.has_value()) return;
  bg->texture = LoadedValue::As<platform::Texture2D>(retValue);
  bg->color = {1, 1, 1, 1};
}

void MainUpdateLoaidng::StretchButtonBg() {
  const float w = static_cast<float>(platform::Screen::width());
  const float h = static_cast<float>(platform::Screen::height());
  // A screen without size (a minimised window) has no shape to fit.
  if (w <= 0 || h <= 0 || !buttomBgRectTran) return;
  if (w / h <= 1.7777778f) return;
  // Compares the width with a 1280 by 720 layout scaled to this height: 2400 by 1080 gives 1080 /
  // 720 * 1280 = 1920, then 2400 / 1920 = 1.25. Screens of 16:9 or narrower have returned above.
  const float x = w / (h / 720.0f * 1280.0f);
  if (x > 0) buttomBgRectTran->transform()->localScale = {x, 1, 1};
}

void MainUpdateLoaidng::OnDisable() { HideProgressUI(); }

void MainUpdateLoaidng::OnDestroy() {
  if (valueTo) valueTo->Kill(false);
  MsgDispatch::RemoveListener(kTipId, TipListener(this));
}

void MainUpdateLoaidng::ApplyTemplateFields(const platform::TemplateFields& fields) {
  _instance = fields.GetGameObject("_instance");
  bg = fields.GetComponent<platform::RawImage>("bg");
  progressSprite = fields.GetComponent<platform::Image>("progressSprite");
  ProgressTextAutoPoint = fields.GetComponent<MainAutoPointPointPoint>("ProgressTextAutoPoint");
  if (auto* glow = fields.GetGameObject("progressEffect")) progressEffect = glow->transform();
  buttomBgRectTran = fields.GetComponent<platform::RectTransform>("buttomBgRectTran");
}

}  // namespace VardelEngine
