// The console lines of one test, captured and kept off the terminal: a
// passing test's expected log lines are noise. When the test has failed by
// the time it ends, they are printed, so the failure still shows what led
// to it. A fixture holds one as its first member (so it outlives the
// fixture's player); tests that check lines keep their own capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "support/log_capture.h"

namespace test_support {

class QuietTestLog : public ScopedLogCapture {
 public:
  QuietTestLog() = default;
  ~QuietTestLog() {
    if (!::testing::Test::HasFailure()) return;
    for (const Line& line : Lines()) std::fprintf(stderr, "%s\n", line.message.c_str());
  }
  QuietTestLog(const QuietTestLog&) = delete;
  QuietTestLog& operator=(const QuietTestLog&) = delete;
};

}  // namespace test_support
