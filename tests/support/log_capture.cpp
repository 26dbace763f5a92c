/*
 * Collects log messages through a handler on the notification, with one mutex guarding the list
 * between that handler and the readers.
 */
#include "support/log_capture.h"

namespace test_support {

using platform::Debug;

ScopedLogCapture::ScopedLogCapture(bool quiet) : quiet_(quiet) {
  token_ =
      Debug::logMessageReceived.Add([this](const std::string& message, const std::string&, platform::LogType type) {
        std::lock_guard lock(mutex_);
        lines_.push_back({type, message});
      });
  if (quiet_) Debug::SetQuiet(true);
}

ScopedLogCapture::~ScopedLogCapture() {
  // The handler holds a pointer to this object, so it is removed before the mutex and the lines
  // are destroyed.
  Debug::logMessageReceived.Remove(token_);
  if (quiet_) Debug::SetQuiet(false);
}

std::vector<ScopedLogCapture::Line> ScopedLogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Takes no lock here: Count locks the mutex, which is not recursive.
bool ScopedLogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

std::size_t ScopedLogCapture::Count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& line : lines_) {
    if (line.message.find(fragment) != std::string::npos) ++n;
  }
  return n;
}

}  // namespace test_support
