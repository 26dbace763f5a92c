// Float text in the invariant culture.
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace VardelEngine::NumberText {
namespace {

TEST(NumberTextTest, FloatTextParsesToTheNearestValue) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Underflow and overflow differ: 1e-400 parses to 0.0, while 1e309 gives no value.
  // 9007199254740993 is 2^53 + 1, halfway between two doubles, and the tie goes to the even one,
  // 9007199254740992.
  const Case cases[] = {
      {"0.1", 0.1},
      {" -2.5e1 ", -25.0},
      {"+1E+3", 1000.0},
      {"1,234.5", 1234.5},
      {".5", 0.5},
      {"7.", 7.0},
      {"-0", -0.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"1e-400", 0.0},
      {"9007199254740993", 9007199254740992.0},
      {"1e309", std::nullopt},
      {"-1e309", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1e", std::nullopt},
      {"1.5x", std::nullopt},
      {",5", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto value = ParseDouble(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (!value) continue;
    EXPECT_EQ(*value, *c.value);
    // -0.0 == 0.0 holds, so EXPECT_EQ alone would accept "-0" parsed as plain zero; the sign bit
    // tells them apart.
    EXPECT_EQ(std::signbit(*value), std::signbit(*c.value));
  }
}

TEST(NumberTextTest, FloatRangeIsTheFloatsOwn) {
  EXPECT_EQ(ParseFloat("3.4028234e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(ParseFloat("0.1"), 0.1F);
  EXPECT_EQ(ParseFloat("1e-46"), 0.0F);
  // 3.5e38 is an ordinary double but lies beyond the float maximum of about 3.4028235e38, so the
  // range has to be checked for float, not for double.
  EXPECT_EQ(ParseFloat("3.5e38"), std::nullopt);
  EXPECT_EQ(ParseFloat("1e300"), std::nullopt);
}

TEST(NumberTextTest, FormattedValuesParseBack) {
  const double values[] = {0.1, -1e20, 5e-324, 123456.789, std::numeric_limits<double>::max()};
  for (double value : values) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ParseDouble(Format(value)), value);
  }
  EXPECT_EQ(ParseFloat(Format(0.3F)), 0.3F);
  // "-Infinity" and "NaN" parse although "inf" and "nan" are refused above. NaN differs from
  // itself, hence isnan rather than a comparison.
  EXPECT_TRUE(std::isinf(*ParseDouble("-Infinity")));
  EXPECT_TRUE(std::isnan(*ParseDouble("NaN")));
}

}  // namespace
}  // namespace VardelEngine::NumberText
