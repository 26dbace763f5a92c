// CrashReporter: the crash-reporting component. It takes its settings, then
// installs handlers that write a crash record when the process dies of a
// fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or an uncaught C++
// exception.
//
//   platform::CrashReporter::SetDebugMode(false);
//   platform::CrashReporter::SetDefaults("as1", std::nullopt, "", 0);
//   platform::CrashReporter::Init("4be0c6f2a1");     // signal handlers from here on
//   platform::CrashReporter::EnableUncaughtExceptionHandler();
//   platform::CrashReporter::SetUserId("10001");
//
// A record is the file "crash_<pid>_<unix time>.txt" in the folder "crash"
// of the persistent data folder: the signal, the values set, the reason of an
// uncaught exception, and the native stack. The handlers chain to the ones
// they replaced (the runtime's, a sanitizer's), so the process still dies
// the way it would have.
//
// Errors: Init throws std::invalid_argument for an application id that is
// not 10 hexadecimal characters and std::runtime_error when the record
// folder cannot be made.
//
// Thread-safety: the set-up operations belong to the main thread; a crash on
// any thread writes its record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system/export.h"

namespace platform {

class VARDEL_API CrashReporter {
 public:
  static void SetDebugMode(bool debug);
  static void SetDefaults(const std::string& channel, const std::optional<std::string>& version,
                          const std::string& user, int delay);
  static void Init(const std::string& appId);
  static void EnableUncaughtExceptionHandler();
  static void SetUserId(const std::string& userId);

  static bool IsInitialized();
  // The folder records go to; empty before Init.
  static std::string RecordFolder();
  // Every set-up call so far, in order: "SetDebugMode(false)",
  // "SetDefaults(as1, <none>, , 0)", "Init(4be0c6f2a1)", ...
  static std::vector<std::string> Calls();
};

}  // namespace platform
