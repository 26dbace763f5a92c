#include "platform/system/console_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/files/data_file.h"
#include "platform/system/log_text.h"

namespace platform {
namespace {

struct Sink {
  std::FILE* file GUARDED_BY(Debug::LogLock()) = nullptr;  // null: stderr
  std::string path GUARDED_BY(Debug::LogLock());
  std::uint64_t written GUARDED_BY(Debug::LogLock()) = 0;  // bytes in the file
  std::uint64_t limit GUARDED_BY(Debug::LogLock()) = Debug::kDefaultLogFileLimit;
  int quietDepth GUARDED_BY(Debug::LogLock()) = 0;
};

Sink& TheSink() {
  static Sink sink;
  return sink;
}

}  // namespace

Debug::Notification Debug::logMessageReceived;

RecursiveMutex& Debug::LogLock() {
  static RecursiveMutex mutex;  // first use may come from another static's initialiser
  return mutex;
}

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  return "Log";
}

void Debug::Log(std::string_view message) { Write(LogType::Log, message); }
void Debug::LogWarning(std::string_view message) { Write(LogType::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogType::Error, message); }

void Debug::LogException(std::string_view what, std::string_view where) {
  std::string message = "Exception: ";
  message += what;
  Write(LogType::Exception, message, where);
}

namespace {

// A full log file becomes "<path>.1" (replacing the one before) and the log
// goes on in a new file, so a flood of lines costs at most twice the limit.
void RotateIfFull(Sink& sink) EXCLUSIVE_LOCKS_REQUIRED(Debug::LogLock()) {
  if (!sink.file || sink.limit == 0 || sink.written < sink.limit) return;
  std::fclose(sink.file);
  std::error_code ec;
  std::filesystem::rename(sink.path, sink.path + ".1", ec);
  sink.file = std::fopen(sink.path.c_str(), ec ? "w" : "a");
  sink.written = 0;
  if (!sink.file) sink.path.clear();  // stderr from here on
}

}  // namespace

void Debug::Write(LogType type, std::string_view message, std::string_view stackTrace) {
  // An address with a user and password is never written out.
  std::string masked;
  if (message.find('@') != std::string_view::npos) {
    masked = MaskCredentials(message);
    message = masked;
  }
  RecursiveMutexLock lock(Debug::LogLock());
  Sink& sink = TheSink();
  if (sink.quietDepth == 0) {
    std::FILE* out = sink.file ? sink.file : stderr;
    const char* prefix = "";
    if (type == LogType::Warning) prefix = "[warning] ";
    if (type == LogType::Error || type == LogType::Assert) prefix = "[error] ";
    if (type == LogType::Exception) prefix = "[exception] ";
    std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
    if (!stackTrace.empty()) {
      std::fprintf(out, "%.*s\n", static_cast<int>(stackTrace.size()), stackTrace.data());
    }
    std::fflush(out);
    if (sink.file) {
      sink.written += std::char_traits<char>::length(prefix) + message.size() + 1;
      if (!stackTrace.empty()) sink.written += stackTrace.size() + 1;
      RotateIfFull(sink);
    }
  }
  if (logMessageReceived.listeners_.empty()) return;
  const std::string messageText(message);
  const std::string stackText(stackTrace);
  // Copy so a listener may remove itself while being called.
  auto listeners = logMessageReceived.listeners_;
  for (auto& [token, listener] : listeners) listener(messageText, stackText, type);
}

bool Debug::SetLogFile(const std::string& path) {
  RecursiveMutexLock lock(Debug::LogLock());
  const int fd = OpenDataFile(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
  if (!file) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  Sink& sink = TheSink();
  if (sink.file) std::fclose(sink.file);
  sink.file = file;
  sink.path = path;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  sink.written = ec ? 0 : size;
  RotateIfFull(sink);
  return true;
}

void Debug::SetLogFileLimit(std::uint64_t bytes) {
  RecursiveMutexLock lock(Debug::LogLock());
  TheSink().limit = bytes;
}

void Debug::SetStderrSink() {
  RecursiveMutexLock lock(Debug::LogLock());
  Sink& sink = TheSink();
  if (sink.file) std::fclose(sink.file);
  sink.file = nullptr;
  sink.path.clear();
}

void Debug::SetQuiet(bool quiet) {
  RecursiveMutexLock lock(Debug::LogLock());
  int& depth = TheSink().quietDepth;
  depth = quiet ? depth + 1 : std::max(depth - 1, 0);
}

Debug::Notification::Token Debug::Notification::Add(Listener listener) {
  RecursiveMutexLock lock(Debug::LogLock());
  Token token = next_++;
  listeners_.emplace_back(token, std::move(listener));
  return token;
}

void Debug::Notification::Remove(Token token) {
  RecursiveMutexLock lock(Debug::LogLock());
  std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

}  // namespace platform
