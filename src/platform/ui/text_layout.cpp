#include "platform/ui/text_layout.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr std::string_view kEllipsis = "…";
constexpr float kScaleStep = 0.9f;

// Bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
std::size_t CharLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool WordByte(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Pieces a line may break between: a run of Latin letters and digits, or
// any other single character ('\n' included).
struct Piece {
  std::string_view text;
  std::size_t span;
};

std::vector<Piece> Pieces(const std::vector<RichText::Span>& spans) {
  std::vector<Piece> out;
  for (std::size_t s = 0; s < spans.size(); ++s) {
    const std::string_view text = spans[s].text;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t end = i + std::min(CharLength(static_cast<unsigned char>(text[i])), text.size() - i);
      if (WordByte(static_cast<unsigned char>(text[i]))) {
        while (end < text.size() && WordByte(static_cast<unsigned char>(text[end]))) ++end;
      }
      out.push_back({text.substr(i, end - i), s});
      i = end;
    }
  }
  return out;
}

class Builder {
 public:
  Builder(const std::vector<RichText::Span>& spans, int basePixels, float scale, int width,
          const TextLayout::Measure& measure, const TextLayout::LineHeight& lineHeight)
      : spans_(spans), base_(basePixels), scale_(scale), width_(width), measure_(measure), lineHeight_(lineHeight) {
    out_.scale = scale;
    NewLine();
  }

  int Pixels(std::size_t span) const {
    const int size = spans_[span].size > 0 ? spans_[span].size : base_;
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * scale_)));
  }

  void Add(const Piece& piece) {
    if (piece.text == "\n") {
      NewLine();
      return;
    }
    const int pixels = Pixels(piece.span);
    const int w = measure_(piece.text, piece.span, pixels);
    if (line().width + w > width_ && line().width > 0) {
      // A space that ends a line is not carried to the next.
      if (piece.text == " ") return;
      NewLine();
    }
    if (w > width_ && piece.text.size() > CharLength(static_cast<unsigned char>(piece.text[0]))) {
      // A word wider than a line breaks between its characters.
      for (std::size_t i = 0; i < piece.text.size(); ++i) Add({piece.text.substr(i, 1), piece.span});
      return;
    }
    Append(piece.text, piece.span, pixels, w);
  }

  TextLayout Finish() {
    for (const auto& l : out_.lines) out_.height += l.height;
    return std::move(out_);
  }

 private:
  TextLayout::Line& line() { return out_.lines.back(); }

  void NewLine() {
    out_.lines.emplace_back();
    line().height = lineHeight_(std::max(1, static_cast<int>(std::lround(static_cast<float>(base_) * scale_))));
  }

  void Append(std::string_view text, std::size_t span, int pixels, int w) {
    TextLayout::Line& l = line();
    if (!l.runs.empty() && l.runs.back().span == span) {
      l.runs.back().text += text;
      l.runs.back().width += w;
    } else {
      l.runs.push_back({std::string(text), span, pixels, w});
    }
    l.width += w;
    l.height = std::max(l.height, lineHeight_(pixels));
  }

  const std::vector<RichText::Span>& spans_;
  int base_;
  float scale_;
  int width_;
  const TextLayout::Measure& measure_;
  const TextLayout::LineHeight& lineHeight_;
  TextLayout out_;
};

// Drops the last characters of `line` until `ellipsis` more pixels fit in `width`.
void TrimFor(TextLayout::Line& line, int ellipsis, int width, const TextLayout::Measure& measure) {
  while (!line.runs.empty() && line.width + ellipsis > width) {
    TextLayout::Run& run = line.runs.back();
    std::size_t cut = run.text.size();
    do {
      --cut;
    } while (cut > 0 && (static_cast<unsigned char>(run.text[cut]) & 0xC0) == 0x80);
    run.text.resize(cut);
    line.width -= run.width;
    run.width = run.text.empty() ? 0 : measure(run.text, run.span, run.pixels);
    line.width += run.width;
    if (run.text.empty()) line.runs.pop_back();
  }
}

}  // namespace

TextLayout TextLayout::Make(const std::vector<RichText::Span>& spans, int basePixels, int width, int height,
                            const Measure& measure, const LineHeight& lineHeight) {
  const std::vector<Piece> pieces = Pieces(spans);
  // A font already at or below the smallest size keeps its size.
  const float floor =
      std::min(1.0f, std::max(kMinScale, static_cast<float>(kMinPixels) / static_cast<float>(std::max(basePixels, 1))));
  for (float scale = 1;; scale = std::max(floor, scale * kScaleStep)) {
    Builder builder(spans, basePixels, scale, width, measure, lineHeight);
    for (const Piece& piece : pieces) builder.Add(piece);
    TextLayout layout = builder.Finish();
    if (layout.height <= height || width <= 0) return layout;
    if (scale > floor) continue;
    // At the floor: keep the lines that fit, the last of them cut short.
    int used = 0;
    std::size_t keep = 0;
    while (keep < layout.lines.size() && used + layout.lines[keep].height <= height)
      used += layout.lines[keep++].height;
    layout.cut = true;
    layout.lines.resize(std::max<std::size_t>(keep, 1));
    Line& end = layout.lines.back();
    const std::size_t span = end.runs.empty() ? 0 : end.runs.back().span;
    const int pixels = end.runs.empty() ? basePixels : end.runs.back().pixels;
    const int ellipsis = measure(kEllipsis, span, pixels);
    TrimFor(end, ellipsis, width, measure);
    if (end.runs.empty() || end.runs.back().span != span) {
      end.runs.push_back({std::string(kEllipsis), span, pixels, ellipsis});
    } else {
      end.runs.back().text += kEllipsis;
      end.runs.back().width += ellipsis;
    }
    end.width += ellipsis;
    layout.height = 0;
    for (const Line& l : layout.lines) layout.height += l.height;
    return layout;
  }
}

}  // namespace platform
