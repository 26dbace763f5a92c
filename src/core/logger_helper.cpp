/*
 * Turns log calls into console lines and, on request, copies the console into a file. The level
 * functions filter by demonstration flag and level mask, add a location or a stack, and pass the
 * body to Log, which stamps it and picks the console severity. Debug, warning and error texts from
 * worker threads go to ThreadLogger instead. Between InitOutLog and StopOutLog a handler on the
 * console's notification appends accepted lines to the file, with its state guarded by one mutex.
 * A write failure is parked in that state until the next Log call prints it.
 */
#include "core/logger_helper.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/thread_logger.h"
#include "platform/objects/application.h"
#include "platform/objects/time.h"
#include "platform/system/stack_frames.h"
#include "platform/system/thread_annotations.h"

namespace VardelEngine {
namespace {

std::atomic<bool> demoBuild{false};

// State of the file copy. A set token means the handler is registered; the path outlives
// StopOutLog, so outpath() still names the last file.
struct OutLog {
  platform::Mutex mutex;
  std::string path GUARDED_BY(mutex);
  std::optional<platform::Debug::Notification::Token> token GUARDED_BY(mutex);
  bool failureReported GUARDED_BY(mutex) = false;
  // Reported by the next Log call, outside the notification.
  std::string pendingFailure GUARDED_BY(mutex);
};

OutLog& TheOutLog() {
  static OutLog state;
  return state;
}

std::string Demangle(const char* mangled) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. A name that
  // is not a mangled C++ one gives a non-zero status and is returned unchanged.
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

// The demangled function at `address`, else "module+0xoffset", else the address.
std::string FrameText(void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0) return fmt::format("{}", address);
  if (info.dli_sname) return Demangle(info.dli_sname);
  // The offset from the module's load base stays the same wherever the module is loaded, unlike
  // the raw address.
  const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  return fmt::format("{}+{:#x}", info.dli_fname ? info.dli_fname : "?", offset);
}

std::vector<std::string> CurrentStack(int skip) {
  void* frames[64];
  const int count = platform::StackFrames(frames, 64, skip);
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(FrameText(frames[i]));
  return out;
}

// "void ns::Type<A, B>::Method(int) const" -> {"ns::Type<A, B>", "Method"}.
// Blanks and parentheses inside template arguments are part of the name.
std::pair<std::string, std::string> SplitFunctionName(std::string_view name, std::string_view file) {
  // For "void ns::Type<A, B>::Method(int) const" the blank after "void" moves start to 5, the
  // blank inside <> is skipped because depth is 1, and "(" sets end. The head "ns::Type<A,
  // B>::Method" is then cut at its last "::".
  static constexpr std::string_view kAnonymous = "(anonymous namespace)";
  int depth = 0;
  std::size_t start = 0;
  std::size_t end = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<') ++depth;
    if (c == '>' && depth > 0) --depth;
    if (depth > 0) continue;
    // Tested before the plain "(" case: in "bool T::operator()(int)" the first pair of parentheses
    // belongs to the name, so j steps over it and stops at the second "(". Leaving the loop here
    // also keeps the "<" of operator< from opening a template depth.
    if (name.substr(i, 8) == "operator") {
      // The operator's own symbol ("<", "()", ...) ends at its parameter list.
      std::size_t j = i + 8;
      if (name.substr(j, 2) == "()") j += 2;
      while (j < name.size() && name[j] != '(') ++j;
      end = j;
      break;
    }
    if (c == '(' && name.substr(i, kAnonymous.size()) == kAnonymous) {
      // Lands on the closing parenthesis, which the loop then passes. Otherwise the "(" would end
      // the name, or the blank inside would move its start.
      i += kAnonymous.size() - 1;
    } else if (c == '(') {
      end = i;
      break;
    } else if (c == ' ') {
      start = i + 1;
    }
  }
  std::string_view head = name.substr(start, end - start);
  const auto scope = head.rfind("::");
  // A name without a scope takes the file's stem as its type, so "src/core/engine.cpp" gives
  // "engine"; an empty file name gives an empty type.
  if (scope == std::string_view::npos) {
    const std::string stem = std::filesystem::path(file).stem().string();
    return {stem, std::string(head)};
  }
  return {std::string(head.substr(0, scope)), std::string(head.substr(scope + 2))};
}

std::string TimeStamp() {
  const platform::LocalDateTime now = platform::Time::LocalNow();
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02},{:03}", now.year, now.month, now.day, now.hour, now.minute,
                     now.second, now.millisecond);
}

const char* LevelName(LoggerHelper::ELogLevel level) {
  switch (level) {
    case LoggerHelper::DEBUG:
      return "DEBUG";
    case LoggerHelper::INFO:
      return "INFO";
    case LoggerHelper::WARNING:
      return "WARNING";
    case LoggerHelper::ERROR:
      return "ERROR";
    case LoggerHelper::EXCEPT:
      return "EXCEPT";
    case LoggerHelper::CRITICAL:
      return "CRITICAL";
    case LoggerHelper::NONE:
      break;
  }
  return "NONE";
}

// Follows the nested exceptions by rethrowing each one and catching it by reference. The walk ends
// at an exception that nests nothing or whose nested one is not a std::exception; an exception
// without nesting is returned itself.
const std::exception* Innermost(const std::exception& ex) {
  const std::exception* current = &ex;
  while (const auto* nested = dynamic_cast<const std::nested_exception*>(current)) {
    // rethrow_nested() calls std::terminate when nothing is stored.
    if (!nested->nested_ptr()) break;
    try {
      nested->rethrow_nested();
    } catch (const std::exception& inner) {
      // The chain's exceptions live as long as the exception_ptr that holds
      // them, and every link is held by its outer exception.
      current = &inner;
      continue;
    } catch (...) {
    }
    break;
  }
  return current;
}

void ReportPendingOutLogFailure() {
  OutLog& out = TheOutLog();
  std::string failure;
  {
    platform::MutexLock lock(out.mutex);
    // The swap empties the slot, so a failure is printed once. Printing waits until the lock is
    // released because the console line can reach OnLogMessageReceived, which takes the same
    // mutex.
    failure.swap(out.pendingFailure);
  }
  if (!failure.empty()) platform::Debug::LogError(failure);
}

}  // namespace

TracedError::TracedError(const std::string& message) : std::runtime_error(message) {
  // The frames are turned into text here, at construction, so the trace shows where the error was
  // made and not where it was caught. Each construction pays for up to 64 symbol lookups.
  for (const std::string& frame : CurrentStack(2)) stackTrace_ += frame + "\n";
}

// 63 is 1+2+4+8+16+32; storing 59 would drop only WARNING (4). The file copy filters by the same
// mask.
std::atomic<std::int32_t> LoggerHelper::CurrentLogLevels{63};
std::uint64_t LoggerHelper::index = 0;

bool LoggerHelper::IsMainThread() { return platform::Application::IsMainThread(); }

// InitOutLog reads this flag only when it is called, so clearing it later does not stop a running
// copy.
void LoggerHelper::SetDemoBuild(bool demo) { demoBuild.store(demo); }
bool LoggerHelper::IsDemoBuild() { return demoBuild.load(); }

std::string LoggerHelper::GetStackInfo(Where where) {
  const std::string_view function = where.function_name();
  if (function.empty()) return {};
  const auto [type, method] = SplitFunctionName(function, where.file_name());
  if (method.empty()) return {};
  return fmt::format("{}.{}(): ", type, method);
}

std::string LoggerHelper::GetStackInfo(int frameidx) {
  // Negative indexes must go before the cast below, which would turn them into huge unsigned
  // values.
  if (frameidx < 0) return {};
  const std::vector<std::string> frames = CurrentStack(1);
  if (static_cast<std::size_t>(frameidx) >= frames.size()) return {};
  const auto [type, method] = SplitFunctionName(frames[static_cast<std::size_t>(frameidx)], "");
  return fmt::format(".{}(): ", type.empty() ? method : type + "::" + method);
}

std::string LoggerHelper::GetStacksInfo() {
  std::string out;
  for (const std::string& frame : CurrentStack(2)) out += frame + "\n";
  return out;
}

void LoggerHelper::DebugText(const std::string& text, const platform::Object* context, bool isShowStack, Where where) {
  if (!IsDemoBuild()) return;
  if (!IsMainThread()) {
    // Only the text is handed over: the context, location and running number are dropped, and the
    // level mask has not been tested yet.
    ThreadLogger::Debug(text);
    return;
  }
  if (!Allows(DEBUG)) return;
  // Counts only lines that passed the filters, so the printed numbers have no gaps. The counter is
  // not atomic and relies on the main-thread check above.
  ++index;
  const std::string location = isShowStack ? GetStackInfo(where) : std::string();
  Log(ConcatText(" [DEBUG]: ", location, text, " Index = ", index), DEBUG, context);
}

void LoggerHelper::InfoText(const std::string& text, const platform::Object* context, bool isShowStack, Where where) {
  if (!IsDemoBuild() || !Allows(INFO)) return;
  const std::string location = isShowStack ? GetStackInfo(where) : std::string();
  Log(ConcatText(" [INFO]: ", location, text), INFO, context);
}

void LoggerHelper::WarningText(const std::string& text, const platform::Object* context, bool isShowStack,
                               Where where) {
  if (!IsMainThread()) {
    ThreadLogger::Warn(text);
    return;
  }
  if (!Allows(WARNING)) return;
  const std::string location = isShowStack ? GetStackInfo(where) : std::string();
  Log(ConcatText(" [WARNING]: ", location, text), WARNING, context);
}

void LoggerHelper::ErrorText(const std::string& text, const platform::Object* context, bool isShowStack) {
  if (!IsMainThread()) {
    ThreadLogger::Error(text);
    return;
  }
  if (!Allows(ERROR)) return;
  const std::string stack = isShowStack ? GetStacksInfo() : std::string();
  // The line feed is written even without a stack, so the body then ends with an empty line.
  Log(ConcatText(" [ERROR]: ", text, "\n", stack), ERROR, context);
}

void LoggerHelper::CriticalText(const std::string& text, const platform::Object* context, bool isShowStack) {
  if (!IsDemoBuild() || !Allows(CRITICAL)) return;
  const std::string stack = isShowStack ? GetStacksInfo() : std::string();
  Log(ConcatText(" [CRITICAL]: ", text, "\n", stack), CRITICAL, context);
}

void LoggerHelper::Except(const std::exception& ex, std::string_view message, const platform::Object* context) {
  if (!IsDemoBuild() || !Allows(EXCEPT)) return;
  // The printed message is the outer exception's, while the stack comes from the innermost one,
  // nearest to the original failure, and only if that is a TracedError.
  const std::exception* inner = Innermost(ex);
  const auto* traced = dynamic_cast<const TracedError*>(inner);
  const std::string head = message.empty() ? std::string() : std::string(message) + "\n";
  Log(ConcatText(" [EXCEPT]: ", head, ex.what(), traced ? traced->StackTrace() : std::string()), CRITICAL, context);
}

void LoggerHelper::Log(std::string_view message, ELogLevel level, const platform::Object*, bool) {
  // Runs first, so a parked failure appears before the new line. The level mask is not applied in
  // this function; callers have already done so.
  ReportPendingOutLogFailure();
  const std::string line = ConcatText("[LoggerHelper]", TimeStamp(), message);
  switch (level) {
    case WARNING:
      platform::Debug::LogWarning(line);
      break;
    case ERROR:
      platform::Debug::LogError(line);
      break;
    default:
      platform::Debug::Log(line);
      break;
  }
}

void LoggerHelper::InitOutLog(bool isCanWriteAndroidOutLog, const std::string& dataFolder) {
  if (!IsDemoBuild() || !isCanWriteAndroidOutLog) return;
  OutLog& out = TheOutLog();
  {
    platform::MutexLock lock(out.mutex);
    // While a copy is running, another call changes nothing, even with a different folder.
    if (out.token) return;
    out.path = dataFolder + "/outLog.txt";
    out.failureReported = false;
    std::error_code ignored;
    // The error_code form does not throw, so a file that cannot be removed does not stop the
    // start.
    std::filesystem::remove(out.path, ignored);
  }
  // Registered after the path is set, so the first notified line already has a file to go to, and
  // without holding the mutex that the handler needs.
  const auto token = platform::Debug::logMessageReceived.Add(&LoggerHelper::OnLogMessageReceived);
  platform::MutexLock lock(out.mutex);
  out.token = token;
}

void LoggerHelper::StopOutLog() {
  OutLog& out = TheOutLog();
  std::optional<platform::Debug::Notification::Token> token;
  {
    platform::MutexLock lock(out.mutex);
    // Taking the token out under the lock makes a second stop find nothing to remove.
    token.swap(out.token);
  }
  if (token) platform::Debug::logMessageReceived.Remove(*token);
}

std::string LoggerHelper::outpath() {
  OutLog& out = TheOutLog();
  platform::MutexLock lock(out.mutex);
  return out.path;
}

void LoggerHelper::OnLogMessageReceived(const std::string& message, const std::string& stackTrace,
                                        platform::LogType type) {
  // Indexed by the numeric value of LogType, so the order must match that enum: 0 gives ERROR, 2
  // gives WARNING, 4 gives EXCEPT. Values past the end count as DEBUG.
  static constexpr ELogLevel kByKind[] = {ERROR, DEBUG, WARNING, DEBUG, EXCEPT};
  const auto kind = static_cast<std::size_t>(type);
  const ELogLevel level = kind < std::size(kByKind) ? kByKind[kind] : DEBUG;
  if (!Allows(level)) return;
  const std::string text = ConcatText(" [SYS_", LevelName(level), "]: ", message, "\n", stackTrace, "\n");

  OutLog& out = TheOutLog();
  platform::MutexLock lock(out.mutex);
  if (out.path.empty()) return;
  std::error_code ec;
  // A missing or empty file gets the UTF-8 byte order mark first. This is checked for every line,
  // so a file deleted while the copy runs is started again properly.
  const bool fresh = !std::filesystem::exists(out.path, ec) || std::filesystem::file_size(out.path, ec) == 0;
  std::FILE* file = std::fopen(out.path.c_str(), "ab");
  bool ok = file != nullptr;
  if (file) {
    if (fresh) ok = std::fwrite("\xEF\xBB\xBF", 1, 3, file) == 3;
    ok = ok && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that it runs even after a failed write; it also reveals errors from
    // flushing buffered data. Closing after each line leaves earlier lines outside this process's
    // buffers if it crashes.
    ok = std::fclose(file) == 0 && ok;
  }
  // Logging from inside the notification would call this handler again, so
  // the failure is reported by the next LoggerHelper line.
  if (!ok && !out.failureReported) {
    // Stays set until the next successful start in InitOutLog, so a full disk gives one report and
    // not one per line.
    out.failureReported = true;
    out.pendingFailure = "[LoggerHelper] cannot write the log copy " + out.path;
  }
}

namespace VokUtil {
// Bypasses the level mask, the time stamp and the hand-over to ThreadLogger: the text is printed
// at once on the calling thread.
void LoggerHelper2::Error(std::string_view msg) { platform::Debug::LogError(msg); }
}  // namespace VokUtil

}  // namespace VardelEngine
