// Incremental MD5: the known digests, and any split of the bytes into pieces
// gives the digest of the whole.
#include "platform/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Md5Test, GivesTheKnownDigests) {
  struct Case {
    std::string bytes;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string("\0\xff", 2), "d07d34efac6328007ad67c7e0a985e00"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::Md5::Hex(c.bytes), c.hex) << c.bytes;
}

TEST(Md5Test, AnySplitIntoPiecesGivesTheDigestOfTheWhole) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 7));
  const std::string whole = platform::Md5::Hex(bytes);
  platform::Md5 md5;
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    md5.Update(bytes.substr(0, cut));
    md5.Update(nullptr, 0);
    md5.Update(bytes.substr(cut));
    ASSERT_EQ(md5.HexDigest(), whole) << cut;  // and each digest starts the next run
  }
  for (char c : bytes) md5.Update(&c, 1);
  EXPECT_EQ(md5.HexDigest(), whole);
}

}  // namespace
