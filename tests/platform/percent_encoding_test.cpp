#include "platform/http/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

bool KeepPrintable(unsigned char byte) { return byte > 0x20 && byte < 0x7F; }

TEST(PercentEncodingTest, BytesTheRuleRefusesBecomeUpperCaseHex) {
  const struct {
    std::string text;
    KeepByte keep;
    std::string expected;
  } cases[] = {
      {"", IsUnreserved, ""},
      {"AZaz09-._~", IsUnreserved, "AZaz09-._~"},
      {"a b&c=d+e%f", IsUnreserved, "a%20b%26c%3Dd%2Be%25f"},
      {"/?#[]@!$'()*,;:", IsUnreserved, "%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3A"},
      {"\xC3\xBC", IsUnreserved, "%C3%BC"},
      {std::string("\0\x1F\x7F\xFF", 4), IsUnreserved, "%00%1F%7F%FF"},
      {"a b&c=d", KeepPrintable, "a%20b&c=d"},
      {"\t~\x7F", KeepPrintable, "%09~%7F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PercentEncode(c.text, c.keep), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace platform
