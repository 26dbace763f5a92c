// Lays the spans of a label out in its box for a front end that draws with
// a real font: lines wrapped to the box's width (between words of Latin
// text, anywhere in CJK text), the font shrunk step by step while the lines
// are taller than the box, down to kMinScale of its size (never below
// kMinPixels), and what still does not fit cut at the last line that does,
// which ends with "…". The lines never leave the box, so a long message is
// never drawn over what surrounds it.
//
//   platform::TextLayout layout = platform::TextLayout::Make(spans, 22, box.w, box.h, measure);
//   for (const auto& line : layout.lines) ...   // runs of one style, with their pixels
//
// Thread-safety: pure functions.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"
#include "platform/ui/rich_text.h"

namespace platform {

struct VARDEL_API TextLayout {
  static constexpr float kMinScale = 0.6f;
  static constexpr int kMinPixels = 12;

  struct Run {
    std::string text;
    std::size_t span = 0;  // index of its style in the spans laid out
    int pixels = 0;        // font size
    int width = 0;
  };
  struct Line {
    std::vector<Run> runs;
    int width = 0;
    int height = 0;
  };

  // Width in pixels of `text` in the style of span `span` at `pixels`.
  using Measure = std::function<int(std::string_view text, std::size_t span, int pixels)>;
  // Height of one line at `pixels`.
  using LineHeight = std::function<int(int pixels)>;

  static TextLayout Make(const std::vector<RichText::Span>& spans, int basePixels, int width, int height,
                         const Measure& measure, const LineHeight& lineHeight);

  std::vector<Line> lines;
  float scale = 1;   // of every span's size
  bool cut = false;  // some text did not fit
  int height = 0;    // of all lines
};

}  // namespace platform
