// Records every console line while alive, and silences the console sink
// unless asked not to. Captures may nest.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/console_log.h"

namespace test_support {

class ScopedLogCapture {
 public:
  struct Line {
    platform::LogType type;
    std::string message;
  };
  explicit ScopedLogCapture(bool quiet = true);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<Line> Lines() const;
  bool Contains(std::string_view fragment) const;
  std::size_t Count(std::string_view fragment) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  platform::Debug::Notification::Token token_;
  bool quiet_;
};

}  // namespace test_support
