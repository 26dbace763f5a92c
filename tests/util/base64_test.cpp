/*
 * Checks Base64 against fixed pairs in both directions, with percent-encoding, named encodings and
 * malformed input.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

namespace {

using VardelEngine::Base64;

TEST(Base64Test, EncodesAndDecodesTexts) {
  const struct {
    std::string text, base64;
  } cases[] = {{"", ""},
               {"h", "aA=="},
               {"hi", "aGk="},
               {"hi!", "aGkh"},
               {"\xE4\xB8\xAD", "5Lit"},
               {"\xff\xfe?", "77+977+9Pw=="}};
  // In the last pair, each invalid byte becomes the three-byte replacement character before
  // encoding.
  for (const auto& c : cases) {
    EXPECT_EQ(Base64::EncodeBase64(c.text, false), c.base64) << c.text;
  }
  EXPECT_EQ(Base64::DecodeBase64("aGk="), "hi");
  EXPECT_EQ(Base64::DecodeBase64("5L\r\nit"), "\xE4\xB8\xAD");
  // The flag percent-encodes every character of "aGk=", even letters, in lowercase hex.
  EXPECT_EQ(Base64::EncodeBase64("hi", true), "%61%47%6b%3d");
  EXPECT_EQ(Base64::UrlEncode("a\tb"), "%61%09%62");
  EXPECT_EQ(Base64::EncodeBase64("gb2312", "\xE4\xB8\xAD"), "1tA=");
  EXPECT_EQ(Base64::DecodeBase64("gb2312", "1tA="), "\xE4\xB8\xAD");
}

TEST(Base64Test, UnknownEncodingFallsBackAndBadTextThrows) {
  EXPECT_EQ(Base64::EncodeBase64("no-such", "text"), "text");
  EXPECT_EQ(Base64::DecodeBase64("no-such", "aGk="), "aGk=");
  // Wrong length, misplaced padding and foreign characters are all refused.
  for (const char* bad : {"a", "aGk", "a===", "aG!=", "=aGk", "aGk=aGk="}) {
    EXPECT_THROW(Base64::DecodeBase64(bad), Base64::FormatError) << bad;
  }
}

}  // namespace
