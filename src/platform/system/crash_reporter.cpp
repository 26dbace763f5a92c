#include "platform/system/crash_reporter.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "platform/files/data_file.h"
#include "platform/objects/application.h"
#include "platform/system/stack_frames.h"
#include "platform/system/thread_annotations.h"

namespace platform {

namespace {

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct Settings {
  bool debug = false;
  std::string channel;
  std::optional<std::string> version;
  std::string user;
  int delay = 0;
  std::string appId;
  std::string folder;
  bool initialized = false;
  std::vector<std::string> calls;
};

Mutex settingsLock;
Settings& State() EXCLUSIVE_LOCKS_REQUIRED(settingsLock) {
  static Settings settings;
  return settings;
}

// What the signal handler writes, prepared outside it: the handler may only
// read published text and make system calls. The values live in two fixed
// buffers: a change is written into the one not published, then published.
// Once a handler runs (recording), nothing is written any more, so the
// buffer it reads never changes under it.
constexpr std::size_t kValuesSize = 2048;
std::array<std::array<char, kValuesSize>, 2> valueBuffers GUARDED_BY(settingsLock){};
std::size_t spareBuffer GUARDED_BY(settingsLock) = 0;
std::atomic<const char*> recordValues{nullptr};
std::atomic<int> recordFolderFd{-1};
std::array<char, 512> terminateReason{};
std::atomic<bool> recording{false};
std::array<struct sigaction, kFatalSignals.size()> previousActions{};
std::terminate_handler previousTerminate = nullptr;

// Text longer than a buffer is cut (only an outside user id can make it so).
void Publish(const std::string& text) EXCLUSIVE_LOCKS_REQUIRED(settingsLock) {
  if (recording.load()) return;
  std::array<char, kValuesSize>& buffer = valueBuffers[spareBuffer];
  std::size_t length = std::min(text.size(), buffer.size() - 2);
  std::memcpy(buffer.data(), text.data(), length);
  if (length < text.size()) buffer[length++] = '\n';  // what follows starts a line of its own
  buffer[length] = '\0';
  recordValues.store(buffer.data());
  spareBuffer = 1 - spareBuffer;
}

void PublishValues(const Settings& s) EXCLUSIVE_LOCKS_REQUIRED(settingsLock) {
  Publish(fmt::format("app_id={}\nchannel={}\nversion={}\nuser={}\ndelay={}\ndebug={}\n", s.appId, s.channel,
                      s.version.value_or(""), s.user, s.delay, s.debug));
}

void Record(Settings& s, std::string call) EXCLUSIVE_LOCKS_REQUIRED(settingsLock) {
  s.calls.push_back(std::move(call));
  if (s.initialized) PublishValues(s);
}

// Async-signal-safe output helpers.
void WriteText(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = write(fd, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

void FormatNumber(long value, char* out) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest);
  int i = 0;
  if (negative) out[i++] = '-';
  while (n) out[i++] = digits[--n];
  out[i] = '\0';
}

void FormatHex(std::uintptr_t value, char* out) {
  char digits[2 * sizeof(value)];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value % 16];
    value /= 16;
  } while (value);
  out[0] = '0';
  out[1] = 'x';
  int i = 2;
  while (n) out[i++] = digits[--n];
  out[i] = '\0';
}

void WriteFrames(int fd, const void* context) {
  void* frames[64];
  const int count = SignalStackFrames(frames, 64, context);
  char hex[2 + 2 * sizeof(std::uintptr_t) + 1];
  for (int i = 0; i < count; ++i) {
    FormatHex(reinterpret_cast<std::uintptr_t>(frames[i]), hex);
    WriteText(fd, "  ");
    WriteText(fd, hex);
    WriteText(fd, "\n");
  }
}

// "start-end perms offset ..." whose perms ("r-xp") allow execution.
bool IsCodeMapping(const char* line) {
  const char* perms = std::strchr(line, ' ');
  return perms && perms[1] && perms[2] && perms[3] == 'x';
}

// The code mappings, which put the stack's addresses to their libraries
// afterwards: naming symbols here would take the loader's lock.
void WriteCodeMappings(int fd) {
  struct Writing {
    int fd;
    bool begun;
  } writing{fd, false};
  ForEachMappingLine(
      [](const char* line, void* context) {
        auto* w = static_cast<Writing*>(context);
        if (!w->begun) WriteText(w->fd, "maps:\n");
        w->begun = true;
        if (!IsCodeMapping(line)) return;
        WriteText(w->fd, line);
        WriteText(w->fd, "\n");
      },
      &writing);
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

void WriteRecord(int signal, const void* context) {
  char pid[24];
  char now[24];
  char number[24];
  FormatNumber(static_cast<long>(getpid()), pid);
  FormatNumber(static_cast<long>(time(nullptr)), now);
  FormatNumber(signal, number);
  const int folderFd = recordFolderFd.load();
  if (folderFd < 0) return;
  char name[96];
  std::size_t length = 0;
  for (const char* part : {"crash_", static_cast<const char*>(pid), "_", static_cast<const char*>(now), ".txt"}) {
    for (; *part && length + 1 < sizeof(name); ++part) name[length++] = *part;
  }
  name[length] = '\0';
  // Into the folder opened at set-up, never through a link: whatever holds
  // the name already (a link, an older record) goes first.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = openat(folderFd, name, kFlags, 0600);
  if (fd < 0 && errno == EEXIST && unlinkat(folderFd, name, 0) == 0) fd = openat(folderFd, name, kFlags, 0600);
  if (fd < 0) return;
  WriteText(fd, "signal=");
  WriteText(fd, SignalName(signal));
  WriteText(fd, " (");
  WriteText(fd, number);
  WriteText(fd, ")\n");
  if (const char* values = recordValues.load()) WriteText(fd, values);
  if (terminateReason[0]) {
    WriteText(fd, "reason=");
    WriteText(fd, terminateReason.data());
    WriteText(fd, "\n");
  }
  WriteText(fd, "stack:\n");
  WriteFrames(fd, context);
  WriteCodeMappings(fd);
  fsync(fd);
  close(fd);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  if (!recording.exchange(true)) WriteRecord(signal, context);
  // Hand the signal to whoever had it before; with the default action the
  // process dies of it as it would have without us.
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] != signal) continue;
    const struct sigaction& previous = previousActions[i];
    if (previous.sa_flags & SA_SIGINFO) {
      if (previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
      }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
      previous.sa_handler(signal);
      return;
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void OnTerminate() {
  std::string reason = "uncaught exception";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      reason += ": " + std::string(error.what());
    } catch (...) {
      reason += " of a type that is not std::exception";
    }
  }
  std::strncpy(terminateReason.data(), reason.c_str(), terminateReason.size() - 1);
  if (previousTerminate) previousTerminate();
  std::abort();
}

bool IsHexId(const std::string& id) {
  return id.size() == 10 && id.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

void CrashReporter::SetDebugMode(bool debug) {
  MutexLock lock(settingsLock);
  State().debug = debug;
  Record(State(), fmt::format("SetDebugMode({})", debug));
}

void CrashReporter::SetDefaults(const std::string& channel, const std::optional<std::string>& version,
                                const std::string& user, int delay) {
  MutexLock lock(settingsLock);
  Settings& s = State();
  s.channel = channel;
  s.version = version;
  s.user = user;
  s.delay = delay;
  Record(s, fmt::format("SetDefaults({}, {}, {}, {})", channel, version.value_or("<none>"), user, delay));
}

void CrashReporter::Init(const std::string& appId) {
  MutexLock lock(settingsLock);
  Settings& s = State();
  s.calls.push_back(fmt::format("Init({})", appId));
  if (!IsHexId(appId)) throw std::invalid_argument("crash-reporting app id is not 10 hexadecimal characters");
  const std::string folder = (std::filesystem::path(Application::persistentDataPath()) / "crash").string();
  std::optional<DataFolder> opened = DataFolder::Open(folder, true);
  if (!opened) {
    throw std::runtime_error("crash record folder " + folder + " cannot be made: " + std::strerror(errno));
  }
  s.appId = appId;
  s.folder = folder;
  s.initialized = true;
  PublishValues(s);
  // The handler keeps one descriptor number: a later set-up moves it to the
  // new folder in one step.
  const int fd = fcntl(opened->fd(), F_DUPFD_CLOEXEC, 0);
  if (fd >= 0) {
    const int previous = recordFolderFd.load();
    if (previous < 0) {
      recordFolderFd.store(fd);
    } else {
      dup3(fd, previous, O_CLOEXEC);
      close(fd);
    }
  }
  // The unwinder sets itself up on first use; do that now, not in the handler.
  void* warm[4];
  StackFrames(warm, 4);
  static bool installed = false;
  if (installed) return;
  installed = true;
  // A stack overflow leaves no stack for the handler: give this thread a
  // spare one unless it has one already (sanitizers bring their own).
  static std::array<char, 64 * 1024> spareStack;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t spare{};
    spare.ss_sp = spareStack.data();
    spare.ss_size = spareStack.size();
    sigaltstack(&spare, nullptr);
  }
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(kFatalSignals[i], &action, &previousActions[i]);
  }
}

void CrashReporter::EnableUncaughtExceptionHandler() {
  MutexLock lock(settingsLock);
  State().calls.push_back("EnableUncaughtExceptionHandler()");
  static bool installed = false;
  if (installed) return;
  installed = true;
  previousTerminate = std::set_terminate(OnTerminate);
}

void CrashReporter::SetUserId(const std::string& userId) {
  MutexLock lock(settingsLock);
  State().user = userId;
  Record(State(), fmt::format("SetUserId({})", userId));
}

bool CrashReporter::IsInitialized() {
  MutexLock lock(settingsLock);
  return State().initialized;
}

std::string CrashReporter::RecordFolder() {
  MutexLock lock(settingsLock);
  return State().folder;
}

std::vector<std::string> CrashReporter::Calls() {
  MutexLock lock(settingsLock);
  return State().calls;
}

}  // namespace platform
