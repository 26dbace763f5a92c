// What reaches a log line from outside: clipped documents, masked
// credentials, and a log file that rotates at its limit.
#include "platform/system/log_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/system/console_log.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

TEST(LogTextTest, CredentialsInAddressesAreMasked) {
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      {"http://user:pw@host", "http://***@host"},
      {"get https://user:pw@host:8080/a/b?c=d@e failed", "get https://***@host:8080/a/b?c=d@e failed"},
      {"http://token@host/x", "http://***@host/x"},
      {"two: http://a:b@one/ and ftp://c:d@two", "two: http://***@one/ and ftp://***@two"},
      {"http://host/path@not-user", "http://host/path@not-user"},
      {"http://host?q=a@b", "http://host?q=a@b"},
      {"mail me@example.test", "mail me@example.test"},
      {"http://@host", "http://@host"},
      {"\"http://u:p@h\"", "\"http://***@h\""},
      {"no address", "no address"},
      {"http://", "http://"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::MaskCredentials(c.text), c.masked) << c.text;
}

TEST(LogTextTest, EveryConsoleLineIsMaskedBeforeAnyoneSeesIt) {
  test_support::ScopedLogCapture capture;
  platform::Debug::Log("服务器地址: http://user:secret@127.0.0.1:1/v1/android/");
  platform::Debug::LogError("!!! Loader load error: https://a:b@c/x");
  for (const auto& line : capture.Lines()) EXPECT_EQ(line.message.find("secret"), std::string::npos) << line.message;
  EXPECT_TRUE(capture.Contains("服务器地址: http://***@127.0.0.1:1/v1/android/"));
  EXPECT_TRUE(capture.Contains("https://***@c/x"));
}

TEST(LogTextTest, LongDocumentsAreClippedWithTheirLength) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string clipped;
  } cases[] = {
      {"short", 4096, "short"},
      {std::string(4096, 'a'), 4096, std::string(4096, 'a')},
      {std::string(200000000 / 1000, 'b'), 10, "bbbbbbbbbb...[cut, 200000 bytes in all]"},
      // Never half a character: 中 is three bytes.
      {"ab中文", 3, "ab...[cut, 8 bytes in all]"},
      {"ab中文", 5, "ab中...[cut, 8 bytes in all]"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ClippedDocument(c.text, c.max), c.clipped);
  EXPECT_LE(platform::ClippedDocument(std::string(1 << 20, 'x')).size(), platform::kLoggedDocumentBytes + 64);
}

TEST(LogTextTest, TheLogFileRotatesAtItsLimit) {
  test_support::TempFolder folder("log-rotation");
  const std::string path = folder.path() + "/console.log";
  platform::Debug::SetLogFileLimit(1000);
  ASSERT_TRUE(platform::Debug::SetLogFile(path));
  const std::string line(99, 'l');  // 100 bytes with its line feed
  for (int i = 0; i < 25; ++i) platform::Debug::Log(line);
  platform::Debug::Log("last http://u:p@h/");
  platform::Debug::SetStderrSink();
  platform::Debug::SetLogFileLimit(platform::Debug::kDefaultLogFileLimit);
  // 25 lines: two full files went by, the second is kept as ".1".
  EXPECT_EQ(std::filesystem::file_size(path + ".1"), 1000u);
  std::string tail;
  for (int i = 0; i < 5; ++i) tail += line + "\n";
  EXPECT_EQ(test_support::ReadFile(path), tail + "last http://***@h/\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".2"));

  // A file already past its limit is rotated when it is opened.
  platform::Debug::SetLogFileLimit(10);
  ASSERT_TRUE(platform::Debug::SetLogFile(path));
  platform::Debug::SetStderrSink();
  platform::Debug::SetLogFileLimit(platform::Debug::kDefaultLogFileLimit);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_NE(test_support::ReadFile(path + ".1").find("last"), std::string::npos);
}

}  // namespace
