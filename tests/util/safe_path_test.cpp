#include "util/safe_path.h"

#include <gtest/gtest.h>

#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace {

// A ".." segment is refused even where the path would stay inside, as in "a/..", but dots within a
// name such as "..a" are fine.
TEST(SafeJoinPathTest, RefusesPathsThatLeaveTheFolder) {
  test_support::ScopedLogCapture capture;
  const struct {
    std::string relative;
    bool safe;
  } cases[] = {
      {"data/i/icon.png", true},
      {"a/./b", true},
      {"a//b", true},
      {"..a/b..", true},
      {"", false},
      {"..", false},
      {"a/../../etc/passwd", false},
      {"a/..", false},
      {"/etc/passwd", false},
      {"a\\..\\b", false},
      {"C:/Windows", false},
      {"c:x", false},
      {"http://host/x", false},
      {std::string("a\0b", 3), false},
      {"a\nb", false},
  };
  int refused = 0;
  for (const auto& c : cases) {
    const auto joined = VardelEngine::SafeJoinPath("/cache", c.relative);
    EXPECT_EQ(joined.has_value(), c.safe) << c.relative;
    if (joined) {
      EXPECT_EQ(*joined, "/cache/" + c.relative);
    }
    refused += c.safe ? 0 : 1;
  }
  EXPECT_EQ(capture.Count("SafeJoinPath--->>"), static_cast<std::size_t>(refused));
  // The NUL byte shows up escaped in the log.
  EXPECT_TRUE(capture.Contains("a\\x00b"));
  EXPECT_EQ(VardelEngine::SafeJoinPath("/cache/", "x"), "/cache/x");
}

}  // namespace
