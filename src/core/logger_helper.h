// LoggerHelper: the one logger every part of the client reports through.
//
//   LoggerHelper::Debug("load done");              // demonstration builds only
//   LoggerHelper::Warning(fmt::format("slow {}", ms), nullptr, true);
//   LoggerHelper::Error("no route");
//
// Each accepted message becomes one console line
//   "[LoggerHelper]" + "yyyy-MM-dd HH:mm:ss,fff" + body
// with a body such as " [DEBUG]: " + location + text + " Index = " + n.
// Warnings and errors are always written; debug, info, critical and except
// lines only when the demonstration flag is set (SetDemoBuild). The level
// mask CurrentLogLevels (default 63, all levels) filters on top of that.
// The location (isShowStack) is the calling function, taken from
// std::source_location at the call site.
//
// Thread-safety: any thread may call any operation. Debug, Warning and Error
// from a worker thread hand their text to ThreadLogger, which prints it on the
// main thread at the next frame; Info, Critical and Except format and print
// on the calling thread. `index` is only touched on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <version>

#include "platform/system/export.h"
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "core/to_text.h"
#include "platform/objects/object.h"
#include "platform/system/console_log.h"

namespace VardelEngine {

// An exception that remembers the call stack where it was made, so that
// LoggerHelper::Except can print it. Other exceptions print no stack.
class VARDEL_API TracedError : public std::runtime_error {
 public:
  explicit TracedError(const std::string& message);
  const std::string& StackTrace() const { return stackTrace_; }

 private:
  std::string stackTrace_;
};

#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
// Compilers whose library lacks std::source_location (clang 14 with
// libstdc++ 12, the fuzz build) still give the function and file name.
struct VARDEL_API CallSite {
  static CallSite current(const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE()) {
    return CallSite{function, file};
  }
  const char* function_name() const { return function_; }
  const char* file_name() const { return file_; }
  const char* function_;
  const char* file_;
};
#endif

class VARDEL_API LoggerHelper {
 public:
  enum ELogLevel : std::int32_t { NONE = 0, DEBUG = 1, INFO = 2, WARNING = 4, ERROR = 8, EXCEPT = 16, CRITICAL = 32 };

  using Where = CallSite;

  template <class T>
  static void Debug(const T& message, const platform::Object* context = nullptr, bool isShowStack = false,
                    Where where = Where::current()) {
    DebugText(ToText(message), context, isShowStack, where);
  }
  template <class T>
  static void Info(const T& message, const platform::Object* context = nullptr, bool isShowStack = false,
                   Where where = Where::current()) {
    InfoText(ToText(message), context, isShowStack, where);
  }
  template <class T>
  static void Warning(const T& message, const platform::Object* context = nullptr, bool isShowStack = false,
                      Where where = Where::current()) {
    WarningText(ToText(message), context, isShowStack, where);
  }
  template <class T>
  static void Error(const T& message, const platform::Object* context = nullptr, bool isShowStack = false) {
    ErrorText(ToText(message), context, isShowStack);
  }
  template <class T>
  static void Critical(const T& message, const platform::Object* context = nullptr, bool isShowStack = false) {
    CriticalText(ToText(message), context, isShowStack);
  }
  // Body: optional message + line feed, the exception's message, then the
  // stack of the innermost exception of its std::nested_exception chain.
  static void Except(const std::exception& ex, std::string_view message = {},
                     const platform::Object* context = nullptr);
  static void Except(const std::exception& ex, std::nullptr_t, const platform::Object* context = nullptr) {
    Except(ex, std::string_view{}, context);
  }

  // Writes "[LoggerHelper]" + local time + message at the level's severity.
  // The engine console has no object links, so `context` is not shown.
  static void Log(std::string_view message, ELogLevel level, const platform::Object* context = nullptr,
                  bool writeEditorLog = false);

  // "{type}.{method}(): " for the given call site; empty when it has no name.
  static std::string GetStackInfo(Where where = Where::current());
  // The same for a frame of the current stack (0 = the caller of this
  // function); the file part is empty because the build has no line tables.
  static std::string GetStackInfo(int frameidx);
  // The stack from the caller of the logging operation outward, one frame per line.
  static std::string GetStacksInfo();

  static bool IsMainThread();

  // The demonstration-build flag the settings set (GameConfigManager.VOK_DEMO).
  static void SetDemoBuild(bool demo);
  static bool IsDemoBuild();

  // Copies every engine console line into dataFolder + "/outLog.txt" (the file
  // is replaced at start) when `isCanWriteAndroidOutLog` and the demo flag
  // are both set; the settings call it once they are known. A file that
  // cannot be written is reported once on the console and logging goes on.
  static void InitOutLog(bool isCanWriteAndroidOutLog, const std::string& dataFolder);
  static void StopOutLog();
  static std::string outpath();
  // Handler of the engine's log notification while the copy is on.
  static void OnLogMessageReceived(const std::string& message, const std::string& stackTrace, platform::LogType type);

  static std::atomic<std::int32_t> CurrentLogLevels;
  // Running number of debug lines; main thread only.
  static std::uint64_t index;

 private:
  static void DebugText(const std::string& text, const platform::Object* context, bool isShowStack, Where where);
  static void InfoText(const std::string& text, const platform::Object* context, bool isShowStack, Where where);
  static void WarningText(const std::string& text, const platform::Object* context, bool isShowStack, Where where);
  static void ErrorText(const std::string& text, const platform::Object* context, bool isShowStack);
  static void CriticalText(const std::string& text, const platform::Object* context, bool isShowStack);
  static bool Allows(ELogLevel level) { return (CurrentLogLevels.load() & level) != 0; }
};

// The framework's minimal logger: the text as is, at error severity.
namespace VokUtil {
class VARDEL_API LoggerHelper2 {
 public:
  static void Error(std::string_view msg);
};
}  // namespace VokUtil

}  // namespace VardelEngine
