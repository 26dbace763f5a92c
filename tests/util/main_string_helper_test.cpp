/*
 * Pins down how the string helpers and number parsers behave at their edges: null arguments, bad
 * format strings, widths in UTF-16 units, non-ASCII digits, overflow and locale. Several tests
 * walk a table of inputs and expected results and print the input on failure, so a new case is
 * often just one more row. The tests share one constant and can run in any order; only the locale
 * test changes process state, and it sets the locale to "C" at its end.
 */
#include "util/main_string_helper.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "util/string_expand.h"

namespace {

using VardelEngine::MainStringHelper;
namespace Vok = VardelEngine::VokUtil;

// Two CJK ideographs.
const std::string kZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";

TEST(MainStringHelperTest, BuildsAndFormats) {
  // Null arguments add nothing, whether typed as nullptr or as a null C string, and a bool prints
  // with a capital letter.
  EXPECT_EQ(MainStringHelper::BuildString("a", 1, nullptr, 2.5, true, static_cast<const char*>(nullptr)), "a12.5True");
  std::string builder = "x";
  // The text is appended to the builder itself as well as returned, so both are checked.
  EXPECT_EQ(MainStringHelper::BuildStringInto(builder, "y", 3), "xy3");
  EXPECT_EQ(builder, "xy3");
  EXPECT_EQ(MainStringHelper::BuildStringFormat("{0}/v1/{1}?t={0}", "http://h", "init"), "http://h/v1/init?t=http://h");
  // A positive width pads on the left and a negative one on the right: 7 in width 4 gets three
  // spaces. Doubled braces stand for one literal brace.
  EXPECT_EQ(MainStringHelper::BuildStringFormat("[{0,4}][{0,-4}]{{}}", 7), "[   7][7   ]{}");
  // With one argument only index 0 exists, so {1} is out of range; the others are malformed or use
  // a format suffix, which is refused too.
  for (const char* bad : {"{1}", "{", "}", "{x}", "{0:x}", "{-1}"}) {
    EXPECT_THROW(MainStringHelper::BuildStringFormat(bad, 1), std::invalid_argument) << bad;
  }
}

TEST(MainStringHelperTest, WidthsCountSixteenBitUnits) {
  // An ideograph counts 2 and an ASCII letter 1, so the first row is 2 + 2 + 1 + 1 = 6. U+3001
  // counts 2 but the full-width comma only 1, so the look of a character doesn't decide its width.
  const struct {
    std::string text;
    int width;
  } cases[] = {
      {kZhongWen + "ab", 6},
      {"\xE3\x80\x81", 2},      // U+3001
      {"\xEF\xBC\x8C", 1},      // full-width comma U+FF0C
      {"\xF0\x9F\x98\x80", 2},  // one emoji: two surrogate units
      {"", 0},
      {"\xFF", 1},  // an invalid byte is one replacement unit
  };
  for (const auto& c : cases) EXPECT_EQ(MainStringHelper::GetCharNum(c.text), c.width) << c.text;
  // The limit is a width and a character is never split: the second ideograph would bring the
  // total to 4, so it is dropped. With "a" in front, 1 + 2 fits 3 exactly.
  EXPECT_EQ(MainStringHelper::SubCNstring(kZhongWen, 3), "\xE4\xB8\xAD");
  EXPECT_EQ(MainStringHelper::SubCNstring("a" + kZhongWen, 3), "a\xE4\xB8\xAD");
  EXPECT_EQ(MainStringHelper::SubCNstring(kZhongWen, 0), "");
  EXPECT_TRUE(MainStringHelper::isCNPunc(u'\u301F'));
  EXPECT_FALSE(MainStringHelper::isCNPunc(u'\u3004'));
}

TEST(MainStringHelperTest, RemovesDigitsAndColourTags) {
  // RemoveLastNum strips only the trailing run of digits. A colour tag holds six or eight hex
  // digits, so those with five or nine stay. In "[ff[-]0000]x" the inner [-] has to go before the
  // colour tag is matched, since its removal is what forms [ff0000].
  const struct {
    std::string (*op)(std::string_view);
    std::string in, out;
  } cases[] = {
      {MainStringHelper::RemoveLastNum, "hero12", "hero"},
      {MainStringHelper::RemoveLastNum, "a1b2", "a1b"},
      {MainStringHelper::RemoveLastNum, "123", ""},
      {MainStringHelper::RemoveLastNum, "", ""},
      {MainStringHelper::RemoveNumber, "a1\xEF\xBC\x92z", "az"},  // full-width 2 is a digit too
      {MainStringHelper::RemoveNotNumber, "a1b\xD9\xA3-", "1\xD9\xA3"},
      {MainStringHelper::RemoveColorStr, "[ff0000]red[-]", "red"},
      {MainStringHelper::RemoveColorStr, "[ff[-]0000]x", "x"},
      {MainStringHelper::RemoveColorStr, "[fffff]x", "[fffff]x"},
      {MainStringHelper::RemoveColorStr, "[ff00ff00]a[ff0000]b", "ab"},
      {MainStringHelper::RemoveColorStr, "[ff0000ff0]x", "[ff0000ff0]x"},
      {MainStringHelper::RemoveColorStr, "[", "["},
  };
  for (const auto& c : cases) EXPECT_EQ(c.op(c.in), c.out) << c.in;
}

TEST(MainStringHelperTest, ChineseTestGroupingSplittingAndSpacing) {
  EXPECT_TRUE(MainStringHelper::StrIsChinese(kZhongWen));
  // Empty text passes because it holds no character that fails the test.
  EXPECT_TRUE(MainStringHelper::StrIsChinese(""));
  EXPECT_FALSE(MainStringHelper::StrIsChinese(kZhongWen + "a"));
  EXPECT_EQ(MainStringHelper::IntToCommaString(1234567), "1,234,567");
  EXPECT_EQ(MainStringHelper::IntToCommaString(0), "0");
  EXPECT_EQ(MainStringHelper::IntToCommaString(-1000), "-1,000");
  // The lowest int has no positive counterpart, so grouping must not negate it as an int. It is
  // written as a subtraction because 2147483648 doesn't fit an int literal.
  EXPECT_EQ(MainStringHelper::IntToCommaString(-2147483647 - 1), "-2,147,483,648");
  // Empty pieces are dropped, so a lone separator gives an empty list.
  EXPECT_EQ(MainStringHelper::SplitString("a,,b", u','), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(MainStringHelper::SplitString(",", u','), std::vector<std::string>{});
  EXPECT_EQ(MainStringHelper::SplitString(kZhongWen, u'\u6587'), std::vector<std::string>{"\xE4\xB8\xAD"});
  // Three letters get single spaces, two ideographs get four spaces between them, and four letters
  // stay unchanged.
  EXPECT_EQ(MainStringHelper::AddAttributeNameWithSpace("abc"), "a b c");
  EXPECT_EQ(MainStringHelper::AddAttributeNameWithSpace(kZhongWen), "\xE4\xB8\xAD    \xE6\x96\x87");
  EXPECT_EQ(MainStringHelper::AddAttributeNameWithSpace("abcd"), "abcd");
  // ED A0 80 would encode a surrogate, which UTF-8 forbids; each of the three bytes becomes its
  // own U+FFFD.
  EXPECT_EQ(MainStringHelper::CorverToUTF8("ok\xED\xA0\x80"), "ok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Conversions that fail give the default; the process locale does not matter.
TEST(StringExpandTest, ParsesWithDefaultsRegardlessOfLocale) {
  // German writes the decimal point as a comma, which would upset locale-aware parsing. The result
  // is null when the locale isn't installed, and the cases then run under the current one.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  const struct {
    const char* text;
    int expected;
  } ints[] = {{"12a", 5},        {" 42 ", 42}, {"+7", 7},  {"-2147483648", -2147483647 - 1},
              {"2147483648", 5}, {"", 5},      {"1.0", 5}, {"- 1", 5},
              {"\t9\n", 9},      {"0x10", 5}};
  // Surrounding white space is skipped, but the rest must be a whole number in range: 2147483648
  // is one past the maximum and gives the default 5.
  for (const auto& c : ints) EXPECT_EQ(Vok::StringExpand::VokToInt(c.text, 5), c.expected) << c.text;
  EXPECT_EQ(Vok::StringExpand::VokToUInt("-1", 3), 3u);
  EXPECT_EQ(Vok::StringExpand::VokToUInt("4294967295", 3), 4294967295u);
  EXPECT_EQ(Vok::StringExpand::VokToInt64("-9223372036854775808", 1), INT64_MIN);
  EXPECT_EQ(Vok::StringExpand::VokToInt64("9223372036854775808", 1), 1);
  const struct {
    const char* text;
    double expected;
  } doubles[] = {{"1.5", 1.5}, {" -2.5e3 ", -2500}, {"1,234.5", 1234.5}, {".5", 0.5},  {"5.", 5},
                 {"1,5", 15},  {"abc", -1},         {"1e", -1},          {"", -1},     {"1.2.3", -1},
                 {",5", -1},   {"1e999", -1},       {"inf", -1},         {"1e-999", 0}};
  // Commas count as group separators and are dropped, so "1,5" is 15, yet a leading one is
  // refused. Overflow gives the default, while underflow gives 0.
  for (const auto& c : doubles) EXPECT_EQ(Vok::StringExpand::VokToDouble(c.text, -1), c.expected) << c.text;
  EXPECT_EQ(Vok::StringExpand::VokToFloat("3.4e39", 2), 2.0f);
  EXPECT_TRUE(std::isinf(Vok::ParseFloat("-Infinity", 0)));
  EXPECT_EQ(Vok::ParseInt("12a", 5), 5);
  EXPECT_EQ(Vok::ParseUInt(" 8", 0), 8u);
  EXPECT_EQ(Vok::ParseInt64("77", 0), 77);
  // The text is the short form of the float; widened to double first, 0.1f would show extra
  // digits.
  EXPECT_EQ(Vok::ToString(0.1f), "0.1");
  EXPECT_EQ(Vok::ToString(-3), "-3");
  EXPECT_EQ(Vok::ToString(4000000000u), "4000000000");
  EXPECT_EQ(Vok::ToString(1e20f), "1E+20");
  if (german) std::setlocale(LC_ALL, "C");
}

TEST(VokUtilTest, BuildColorDividesBy255) {
  const platform::Color c = Vok::BuildColor(255, 0, 127.5f, 255);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 0.0f);
  EXPECT_FLOAT_EQ(c.b, 0.5f);
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  // Components aren't clamped: 510 / 255 stays 2.
  EXPECT_FLOAT_EQ(Vok::BuildColor(510, 0, 0, 0).r, 2.0f);
}

}  // namespace
