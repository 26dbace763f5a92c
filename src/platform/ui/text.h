// A text label. With `richText` the text may carry the markup of RichText
// (colour, bold, italic); the label draws its spans in `color` outside any
// colour tag.
//
// Template fields: "text", "fontSize", "color" ("#RRGGBB[AA]"),
// "alignment" ("left", "center", "right"), "richText".
//
// Thread-safety: main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/system/export.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rich_text.h"

namespace platform {

enum class TextAlignment { Left, Center, Right };

class VARDEL_API Text : public Graphic {
 public:
  int fontSize = 22;
  TextAlignment alignment = TextAlignment::Center;
  bool richText = true;

  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  // What the reader sees: markup removed when rich text is on.
  std::string PlainText() const;
  std::vector<RichText::Span> Spans() const;

  void ApplyTemplateFields(const TemplateFields& fields) override;
  std::string TypeName() const override { return "Text"; }

 private:
  std::string text_;
};

}  // namespace platform
