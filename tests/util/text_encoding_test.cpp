/*
 * Checks text encoding in both directions, by exact bytes for short samples and by a round trip
 * for a long one.
 */
#include "util/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace TextEncoding = VardelEngine::TextEncoding;
using Bytes = std::vector<std::uint8_t>;

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Stateful encodings must end back in their initial state, or the last
// character is cut short.
TEST(TextEncodingTest, EncodeFinishesStatefulEncodings) {
  // In UTF-7, "~" is 00 7E in base64, AH4, and "-" closes the run; in ISO-2022-JP, ESC ( B
  // switches back to ASCII.
  const struct {
    const char* charSet;
    std::string text;
    std::string encoded;
  } cases[] = {
      {"utf-7", "~", "+AH4-"},
      {"iso-2022-jp", "a\xE6\x97\xA5", "a\x1B$BF|\x1B(B"},
      {"gb2312", "\xE4\xB8\xAD", "\xD6\xD0"},
      {"unicode", "A", std::string("A\0", 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextEncoding::Encode(c.text, c.charSet), Of(c.encoded)) << c.charSet;
    EXPECT_EQ(TextEncoding::Decode(Of(c.encoded), c.charSet), c.text) << c.charSet;
  }
}

TEST(TextEncodingTest, EncodeKeepsLongTextsWhole) {
  const std::string text(100000, '~');
  // Base64 spends 16 / 6 characters on each "~", so the encoded text outgrows the input and an
  // output buffer of the input's size would be too small.
  const std::string back = TextEncoding::Decode(TextEncoding::Encode(text, "utf-7"), "utf-7");
  EXPECT_EQ(back.size(), text.size());
  EXPECT_TRUE(back == text);
}

}  // namespace
