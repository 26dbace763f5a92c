// Incremental MD5: the known digests, and any split of the bytes into pieces
// gives the digest of the whole.
#include "platform/files/md5.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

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

// A file's digest is its bytes' digest, across reads of whatever size;
// a descriptor that cannot be read gives none.
TEST(Md5Test, AFilesDigestIsTheDigestOfItsBytes) {
  test_support::TempFolder folder;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{200001}}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + i / 65536);
    const std::string path = folder.path() + "/f" + std::to_string(size);
    test_support::WriteFile(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(platform::Md5::HexOfFile(fd), platform::Md5::Hex(bytes)) << size;
    ::close(fd);
  }
  const int folderFd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folderFd, 0);
  EXPECT_FALSE(platform::Md5::HexOfFile(folderFd));
  ::close(folderFd);
  EXPECT_FALSE(platform::Md5::HexOfFile(-1));
}

}  // namespace
