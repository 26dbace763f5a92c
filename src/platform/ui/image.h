// Images: `Image` draws a colour (tinting its sprite, when it has one) and
// may be drawn filled horizontally from the left by `fillAmount` (0..1), as a
// progress bar is; `RawImage` draws a texture, such as a full-screen picture.
// An element with `border` draws its outline as well (a dialog frame).
//
// Template fields: Graphic's "color" and "modal"; Image: "sprite" ($asset),
// "filled", "fillAmount", "border"; RawImage: "texture" ($asset).
//
// Thread-safety: main thread only.
#pragma once

#include <memory>

#include "platform/media/texture2d.h"
#include "platform/system/export.h"
#include "platform/ui/graphic.h"

namespace platform {

class VARDEL_API Image : public Graphic {
 public:
  enum class Type { Simple, Filled };

  std::shared_ptr<Texture2D> sprite;
  Type type = Type::Simple;
  bool border = false;

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; a value that is not a number counts as 0.
  void set_fillAmount(float amount);

  void ApplyTemplateFields(const TemplateFields& fields) override;
  std::string TypeName() const override { return "Image"; }

 private:
  float fillAmount_ = 1;
};

class VARDEL_API RawImage : public Graphic {
 public:
  std::shared_ptr<Texture2D> texture;

  void ApplyTemplateFields(const TemplateFields& fields) override;
  std::string TypeName() const override { return "RawImage"; }
};

}  // namespace platform
