// The engine's console log: plain, warning and error lines, a notification for
// every line written, and one sink (stderr by default, or a file).
//
//   platform::Debug::Log("ready");
//   platform::Debug::LogError("no route");
//   auto id = platform::Debug::logMessageReceived.Add(
//       [](const std::string& msg, const std::string& stack, platform::LogType kind) { ... });
//
// Thread-safety: every call may come from any thread; writes to the sink and
// notifications are serialised by one lock. Listeners must not log themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"
#include "platform/system/thread_annotations.h"

namespace platform {

enum class LogType { Error, Assert, Warning, Log, Exception };

VARDEL_API const char* LogTypeName(LogType type);

class VARDEL_API Debug {
 public:
  using Listener = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  // An exception caught by the engine (a component step, a routine).
  static void LogException(std::string_view what, std::string_view where = {});
  static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

  // Sink: stderr (the default) or a file appended to. Returns false when the
  // file cannot be opened; the sink then stays on stderr.
  static bool SetLogFile(const std::string& path);
  // A log file that reaches `bytes` is renamed to "<path>.1" and started
  // anew; 0 lets it grow. Every line is masked by MaskCredentials first.
  static constexpr std::uint64_t kDefaultLogFileLimit = std::uint64_t{32} << 20;
  static void SetLogFileLimit(std::uint64_t bytes);
  static void SetStderrSink();
  // Silences the sink (listeners still run); tests that expect error lines use
  // it. Calls nest: the sink speaks again once every SetQuiet(true) has had
  // its SetQuiet(false).
  static void SetQuiet(bool quiet);

  // The log-message notification.
  class Notification {
   public:
    using Token = std::uint64_t;
    Token Add(Listener listener);
    void Remove(Token token);

   private:
    friend class Debug;
    std::vector<std::pair<Token, Listener>> listeners_ GUARDED_BY(Debug::LogLock());
    Token next_ GUARDED_BY(Debug::LogLock()) = 1;
  };
  static Notification logMessageReceived;

  // The one lock of the sink and the notification.
  static RecursiveMutex& LogLock();
};

}  // namespace platform
