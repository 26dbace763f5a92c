/*
 * Paints a draw list into character cells in list order, so later items cover earlier ones. Render
 * maps pixel rectangles to cell ranges, then draws bars, frames and labels through Put, which
 * guards the edges and keeps wide glyphs whole. Labels pass through Wrap and Cut before they are
 * placed. A wide glyph is stored in its left cell while its right cell has size 0, and Put, Row
 * and Render's Blank pass rely on that.
 */
#include "platform/frontend/text_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/draw_list.h"
#include "platform/ui/text.h"

namespace platform {
namespace {

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Joins the payload bits of one sequence; the size picks the layout. The bytes C3 A9 give 3 << 6 |
// 0x29 = 0xE9, "é". Continuation bytes are not checked.
char32_t Decode(std::string_view glyph) {
  const auto* b = reinterpret_cast<const unsigned char*>(glyph.data());
  switch (glyph.size()) {
    case 2:
      return (char32_t(b[0] & 0x1F) << 6) | (b[1] & 0x3F);
    case 3:
      return (char32_t(b[0] & 0x0F) << 12) | (char32_t(b[1] & 0x3F) << 6) | (b[2] & 0x3F);
    case 4:
      return (char32_t(b[0] & 0x07) << 18) | (char32_t(b[1] & 0x3F) << 12) | (char32_t(b[2] & 0x3F) << 6) |
             (b[3] & 0x3F);
    default:
      return b[0];
  }
}

int GlyphWidth(char32_t c) {
  // Control characters take no cells, which makes Wrap and Write drop them; Wrap tests for '\n'
  // before it looks at the width.
  if (c < 0x20) return 0;
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                    (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// Splits text into glyphs with their widths.
template <class F>
void ForEachGlyph(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    // A sequence cut off by the end of the text is shortened, so the slice never runs past it.
    std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::string_view glyph = text.substr(i, length);
    f(glyph, GlyphWidth(Decode(glyph)));
    i += length;
  }
}

// Lines of at most `width` cells, broken at '\n' and where a line is full.
std::vector<std::string> Wrap(std::string_view text, int width) {
  // Starts with one line, so an empty text yields one empty line and never none.
  std::vector<std::string> lines(1);
  int used = 0;
  ForEachGlyph(text, [&](std::string_view glyph, int w) {
    if (glyph == "\n") {
      lines.emplace_back();
      used = 0;
      return;
    }
    if (w == 0) return;
    // Breaks only when the next glyph does not fit: at width 5 "abcdefg" gives "abcde" and "fg",
    // and "abcde\nf" gets no blank line between. A glyph wider than the line still goes on an
    // empty one.
    if (used + w > width && used > 0) {
      lines.emplace_back();
      used = 0;
    }
    lines.back() += glyph;
    used += w;
  });
  return lines;
}

// Keeps the first `height` lines, the last of them ending in "…" within
// `width` cells when anything was left out.
void Cut(std::vector<std::string>& lines, int width, int height) {
  if (static_cast<int>(lines.size()) <= height) return;
  lines.resize(static_cast<std::size_t>(std::max(height, 1)));
  std::string& last = lines.back();
  std::string kept;
  int used = 0;
  ForEachGlyph(last, [&](std::string_view glyph, int w) {
    // One cell is held back for the "…": at width 5 a last line "abcde" becomes "abcd…".
    if (used + w + 1 > width) {
      used = width;  // full: nothing after this fits either
      return;
    }
    kept += glyph;
    used += w;
  });
  last = kept + "…";
}

}  // namespace

// At least one cell each way, because Render divides by both counts. cells_ is sized from the two
// members declared before it.
TextGrid::TextGrid(int columns, int rows)
    : columns_(std::max(columns, 1)), rows_(std::max(rows, 1)), cells_(static_cast<std::size_t>(columns_ * rows_)) {}

int TextGrid::DisplayWidth(std::string_view text) {
  int width = 0;
  ForEachGlyph(text, [&](std::string_view, int w) { width += w; });
  return width;
}

void TextGrid::Cell::Set(std::string_view glyph) {
  size = static_cast<unsigned char>(std::min<std::size_t>(glyph.size(), sizeof bytes));
  for (unsigned char i = 0; i < size; ++i) bytes[i] = glyph[i];
}

void TextGrid::Put(int column, int row, std::string_view glyph, int width) {
  // A glyph is placed whole or not at all, so a wide one in the last column is dropped.
  if (row < 0 || row >= rows_ || column < 0 || column + width > columns_) return;
  const std::size_t at = static_cast<std::size_t>(row) * columns_ + column;
  // Overwriting half of a wide glyph blanks its other half.
  if (cells_[at].size == 0 && column > 0) cells_[at - 1].Blank();
  // A right half just after the new glyph has lost its left half. With a wide glyph in cells 4 and
  // 5, writing a narrow one to 4 blanks 5.
  if (column + width < columns_ && cells_[at + width].size == 0) cells_[at + width].Blank();
  cells_[at].Set(glyph);
  if (width == 2) cells_[at + 1].size = 0;
}

void TextGrid::Write(int column, int row, int limit, std::string_view text) {
  ForEachGlyph(text, [&](std::string_view glyph, int w) {
    // `limit` is exclusive. Only the glyph that does not fit is skipped; with one cell left a wide
    // glyph is dropped and a narrow one after it still lands.
    if (w == 0 || column + w > limit) return;
    Put(column, row, glyph, w);
    column += w;
  });
}

void TextGrid::Box(int left, int top, int right, int bottom) {
  // The inside is filled with blanks, which is what hides the items drawn before the frame.
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const bool h = r == top || r == bottom;
      const bool v = c == left || c == right;
      const char* glyph = " ";
      if (h && v)
        glyph = r == top ? (c == left ? "┌" : "┐") : (c == left ? "└" : "┘");
      else if (h)
        glyph = "─";
      else if (v)
        glyph = "│";
      Put(c, r, glyph, 1);
    }
  }
}

void TextGrid::Render(const DrawList& list, int screenWidth, int screenHeight) {
  for (Cell& cell : cells_) cell.Blank();
  if (screenWidth <= 0 || screenHeight <= 0) return;
  // Pixels per cell: 1280 x 720 on 80 x 24 gives 16 x 30.
  const double cellW = static_cast<double>(screenWidth) / columns_;
  const double cellH = static_cast<double>(screenHeight) / rows_;
  // The newest box frame: labels inside it stay off its border.
  int frameLeft = 0, frameRight = columns_ - 1, frameTop = 0, frameBottom = rows_ - 1;
  bool framed = false;
  for (const DrawItem& item : list.items) {
    const int left = static_cast<int>(std::floor(item.rect.x / cellW));
    // Counts each cell the item touches, the last one inclusive: with 16-pixel cells, x 40 and
    // width 100 cover cells 2 to 8.
    const int right = static_cast<int>(std::ceil((item.rect.x + item.rect.width) / cellW)) - 1;
    const int top = static_cast<int>(std::floor(item.rect.y / cellH));
    const int bottom = static_cast<int>(std::ceil((item.rect.y + item.rect.height) / cellH)) - 1;
    const int middle = static_cast<int>((item.rect.y + item.rect.height / 2) / cellH);
    // A zero-width item on a cell edge ends here: x 32 gives left 2 and right 1.
    if (right < left) continue;
    if (item.kind == DrawItem::Kind::Box && item.filled) {
      const int width = right - left + 1;
      const int full = static_cast<int>(std::lround(item.fill * width));
      for (int c = 0; c < width; ++c) Put(left + c, middle, c < full ? "█" : "░", 1);
    } else if (item.kind == DrawItem::Kind::Box && item.border) {
      // At least two rows, so that the top and bottom borders do not fall on the same one.
      Box(left, top, right, std::max(bottom, top + 1));
      framed = true;
      frameLeft = left;
      frameRight = right;
      frameTop = top;
      frameBottom = std::max(bottom, top + 1);
    } else if (item.kind == DrawItem::Kind::Label && item.text) {
      std::string text = item.text->PlainText();
      if (text.empty()) continue;
      if (item.button > 0) {
        std::string numbered = "[";
        numbered += std::to_string(item.button);
        numbered += "] ";
        numbered += text;
        text = std::move(numbered);
      }
      // Inside a frame a label keeps off its border: [innerLeft, innerRight].
      const bool inside =
          framed && middle > frameTop && middle < frameBottom && left <= frameRight && right >= frameLeft;
      const int innerLeft = inside ? frameLeft + 1 : 0;
      const int innerRight = inside ? frameRight - 1 : columns_ - 1;
      // A frame two cells wide has no room between its borders.
      if (innerRight < innerLeft) continue;
      const int innerWidth = innerRight - innerLeft + 1;
      int height = std::max(bottom - top + 1, 1);
      int width = std::min(right - left + 1, innerWidth);
      // A label lower than two rows (a caption) stays on one line and
      // overflows its box, within the frame, instead of wrapping.
      const bool oneLine = item.rect.height < 2 * cellH;
      if (oneLine) {
        // The line may grow past its box up to the inner width, so a short button can still show
        // its whole caption.
        width = std::max(width, std::min(DisplayWidth(text), innerWidth));
        height = 1;
      }
      const int centre = (left + right + 1) / 2;
      // One line grows evenly around the box's centre: 14 cells over cells 10 to 19 have centre 15
      // and start at 8. As width is at most innerWidth, the clamp's upper bound cannot drop below
      // its lower one.
      const int start = std::clamp(oneLine ? centre - width / 2 : left, innerLeft, innerRight - width + 1);
      std::vector<std::string> lines = Wrap(text, width);
      // Wrapped, then cut: a long message never runs over the rows below it.
      Cut(lines, width, height);
      // Centres the block on the middle row: three lines around row 10 start at 9.
      int row = middle - static_cast<int>(lines.size() - 1) / 2;
      // Then keeps it inside the item's rows; a block taller than those starts at the top.
      row = std::clamp(row, top, std::max(top, bottom - static_cast<int>(lines.size()) + 1));
      for (const std::string& line : lines) {
        const int w = DisplayWidth(line);
        int column = start;
        if (item.text->alignment == TextAlignment::Center) column = start + (width - w) / 2;
        if (item.text->alignment == TextAlignment::Right) column = start + width - w;
        column = std::clamp(column, innerLeft, std::max(innerRight - w + 1, innerLeft));
        Write(column, row++, innerRight + 1, line);
      }
    }
  }
}

std::string TextGrid::Row(int row) const {
  std::string out;
  for (int c = 0; c < columns_; ++c) {
    // The right half of a wide glyph adds no bytes, as its left half already stands for both
    // cells.
    const Cell& cell = cells_[static_cast<std::size_t>(row) * columns_ + c];
    out.append(cell.bytes, cell.size);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string TextGrid::Text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += Row(r) + "\n";
  return out;
}

}  // namespace platform
