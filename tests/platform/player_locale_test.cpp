#include <gtest/gtest.h>

#include <locale>
#include <sstream>

#include "platform/objects/player.h"

namespace platform {
namespace {

// A device language that writes a decimal comma.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

std::string Formatted(double value) {
  std::ostringstream out;  // a new stream takes the global locale
  out << value;
  return out.str();
}

TEST(PlayerLocaleTest, APlayerFormatsNumbersWithAPointWhateverTheDeviceLanguage) {
  std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  ASSERT_EQ(Formatted(1.5), "1,5");
  ManualClock clock;
  Player player(&clock);
  EXPECT_EQ(Formatted(1.5), "1.5");
  std::locale::global(std::locale::classic());
}

}  // namespace
}  // namespace platform
