// MainUpdateLoaidng: the update loading screen on the loading panel. It shows
// the background picture, a bar that fills from 0 to 1 every three seconds
// (unscaled time, forever) with a glow running along it, and the status text
// that the update service sends as UPDATE_LOADING_TIP. The progress group is
// shown only while the update service allows it; its bar keeps animating
// (invisibly) when it is not. Hiding the group pauses the bar, showing it
// again resumes it.
//
// Template fields: "_instance" (the progress group), "bg" (RawImage),
// "progressSprite" (filled Image), "ProgressTextAutoPoint"
// (MainAutoPointPointPoint), "progressEffect" (optional, the glow),
// "buttomBgRectTran" (RectTransform of the bottom strip).
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <memory>

#include "platform/objects/component.h"
#include "platform/objects/template_fields.h"
#include "platform/system/export.h"

namespace platform {
class GameObject;
class Image;
class RawImage;
class RectTransform;
class Transform;
class Tween;
}  // namespace platform

namespace VardelEngine {

class MainAutoPointPointPoint;

class VARDEL_API MainUpdateLoaidng : public platform::Component, public platform::TemplateFieldReceiver {
 public:
  platform::GameObject* _instance = nullptr;
  platform::RawImage* bg = nullptr;
  platform::Image* progressSprite = nullptr;
  MainAutoPointPointPoint* ProgressTextAutoPoint = nullptr;
  platform::Transform* progressEffect = nullptr;
  platform::RectTransform* buttomBgRectTran = nullptr;
  float tranProgressW = 0;
  std::shared_ptr<platform::Tween> valueTo;

  void Init();
  void UpdateLoadingTip(const std::any& param);
  void SetLableText();
  void ShowProgressUI();
  void HideProgressUI();
  void PlayAni();
  void OnUpdateValue(const std::any& param);
  void LoadDone(const std::any& retValue, const std::any& param);
  void StretchButtonBg();

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ApplyTemplateFields(const platform::TemplateFields& fields) override;
};

}  // namespace VardelEngine
