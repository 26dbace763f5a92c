// Fitting a label's spans into its box: wrapping, shrinking to the floor,
// then cutting with an ellipsis, measured by a fixed-pitch rule (a Latin
// character half the font size wide, any other character the full size).
#include "platform/ui/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

int Measure(std::string_view text, std::size_t, int pixels) {
  int width = 0;
  for (unsigned char c : text) {
    if (c < 0x80) width += pixels / 2;
    if (c >= 0xC0) width += pixels;
  }
  return width;
}

int LineHeight(int pixels) { return pixels + pixels / 4; }

std::string Joined(const TextLayout::Line& line) {
  std::string out;
  for (const auto& run : line.runs) out += run.text;
  return out;
}

TEST(TextLayoutTest, FitsWrapsShrinksAndCutsWithinTheBox) {
  struct Case {
    const char* name;
    std::string text;
    int width, height;
    std::size_t lines;  // 0: any
    bool shrunk, cut;
  };
  std::string longCjk;
  for (int i = 0; i < 140; ++i) longCjk += "网络连接失败";
  const Case cases[] = {
      {"fits", "hello", 200, 40, 1, false, false},
      {"wraps between words", "hello world again", 120, 200, 2, false, false},
      {"breaks a long word", std::string(40, 'a'), 100, 400, 0, false, false},
      {"new line", "a\nb", 200, 200, 2, false, false},
      {"shrinks to fit", "网络连接失败网络连接失败网络连接失败", 200, 40, 0, true, false},
      {"cut at the floor", longCjk, 560, 170, 0, true, true},
  };
  for (const Case& c : cases) {
    const TextLayout layout = TextLayout::Make({{c.text, Color{}}}, 20, c.width, c.height, Measure, LineHeight);
    if (c.lines) {
      EXPECT_EQ(layout.lines.size(), c.lines) << c.name;
    }
    EXPECT_EQ(layout.scale < 1, c.shrunk) << c.name;
    EXPECT_EQ(layout.cut, c.cut) << c.name;
    EXPECT_GE(layout.scale, TextLayout::kMinScale - 1e-6) << c.name;
    EXPECT_LE(layout.height, c.height) << c.name;
    for (const auto& line : layout.lines) EXPECT_LE(line.width, c.width) << c.name << ": " << Joined(line);
    if (c.cut) {
      const std::string last = Joined(layout.lines.back());
      EXPECT_EQ(last.substr(last.size() - std::string("…").size()), "…") << c.name;
    }
  }
  const TextLayout words = TextLayout::Make({{"hello world again", Color{}}}, 20, 120, 200, Measure, LineHeight);
  EXPECT_EQ(Joined(words.lines[0]), "hello world ");
  EXPECT_EQ(Joined(words.lines[1]), "again");
}

TEST(TextLayoutTest, SizedSpansShrinkWithTheRestAndKeepTheirStyle) {
  std::vector<RichText::Span> spans = {{"标题", Color{}, true, false, 40}, {std::string(60, 'x'), Color{}}};
  const TextLayout layout = TextLayout::Make(spans, 20, 300, 70, Measure, LineHeight);
  ASSERT_FALSE(layout.lines.empty());
  const auto& first = layout.lines.front().runs.front();
  EXPECT_EQ(first.span, 0u);
  EXPECT_EQ(first.pixels, static_cast<int>(std::lround(40 * layout.scale)));
  EXPECT_LE(layout.height, 70);
}

TEST(TextLayoutTest, ASmallFontKeepsItsSizeAndABoxWithoutRoomShowsOneCutLine) {
  const TextLayout small = TextLayout::Make({{std::string(200, 'x'), Color{}}}, 10, 100, 12, Measure, LineHeight);
  EXPECT_FLOAT_EQ(small.scale, 1);
  EXPECT_TRUE(small.cut);
  ASSERT_EQ(small.lines.size(), 1u);
  EXPECT_LE(small.lines[0].width, 100);
}

}  // namespace
}  // namespace platform
