#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include "platform/files/atomic_file_fault.h"
#include "platform/files/data_file.h"
#include "platform/system/thread_annotations.h"

namespace platform {
namespace {

constexpr std::string_view kTempPrefix = ".vardel-tmp-";

std::atomic<unsigned> tempCounter{0};

// A test may replace the hook while a background write still runs it: each
// step holds the hook it took until it returns.
Mutex faultMutex;
std::shared_ptr<const AtomicFileFault> faultHook GUARDED_BY(faultMutex);

// Runs `call` (a system call returning < 0 or != 0 on failure) unless the
// test hook fails this step first, with errno set as the call would.
template <class Call>
auto Step(AtomicFileStep step, Call&& call) -> decltype(call()) {
  if (const int error = AtomicFileFaultFor(step); error != 0) {
    errno = error;
    return -1;
  }
  return call();
}

std::string Hex8(unsigned value) {
  std::string text(8, '0');
  for (int i = 0; i < 8; ++i) text[static_cast<std::size_t>(i)] = "0123456789abcdef"[(value >> (28 - 4 * i)) & 0xF];
  return text;
}

// Random per process image and mixed with the process id, so a name from an
// earlier run (or a forked child) is told from ours even when the process id
// came round again.
std::string ProcessToken() {
  static const unsigned seed = std::random_device()();
  return Hex8(seed ^ (static_cast<unsigned>(::getpid()) * 2654435761u));
}

bool IsHex(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

// The folder `target` goes in, made if missing; its path in `folderPath`.
std::optional<DataFolder> OpenTargetFolder(const std::string& target, std::string& folderPath, std::string* error) {
  folderPath = std::filesystem::path(target).parent_path().string();
  if (folderPath.empty()) folderPath = ".";
  std::optional<DataFolder> folder = DataFolder::Open(folderPath, true);
  if (!folder) Fail(error, "cannot create folder " + folderPath);
  return folder;
}

}  // namespace

const char* AtomicFileStepName(AtomicFileStep step) {
  switch (step) {
    case AtomicFileStep::Write:
      return "write";
    case AtomicFileStep::Sync:
      return "fsync";
    case AtomicFileStep::Rename:
      return "rename";
    case AtomicFileStep::SyncFolder:
      return "folder fsync";
    case AtomicFileStep::BatchSync:
      return "batch sync";
  }
  return "?";
}

int AtomicFileFaultFor(AtomicFileStep step) {
  std::shared_ptr<const AtomicFileFault> hook;
  {
    MutexLock lock(faultMutex);
    hook = faultHook;
  }
  return hook ? (*hook)(step) : 0;
}

void SetAtomicFileFault(AtomicFileFault fault) {
  auto next = fault ? std::make_shared<const AtomicFileFault>(std::move(fault)) : nullptr;
  MutexLock lock(faultMutex);
  faultHook = std::move(next);
}

bool IsAtomicTempName(std::string_view fileName) {
  if (!fileName.starts_with(kTempPrefix)) return false;
  fileName.remove_prefix(kTempPrefix.size());
  const auto dash = fileName.find('-');
  return dash != std::string_view::npos && IsHex(fileName.substr(0, dash)) && IsHex(fileName.substr(dash + 1));
}

std::unique_ptr<AtomicFile> AtomicFile::Create(const std::string& target, std::string* error) {
  std::string folderPath;
  std::optional<DataFolder> folder = OpenTargetFolder(target, folderPath, error);
  if (!folder) return nullptr;
  std::string name;
  int fd = -1;
  do {
    name = std::string(kTempPrefix) + ProcessToken() + "-" + Hex8(tempCounter++);
    fd = folder->OpenFile(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
  } while (fd < 0 && errno == EEXIST);
  if (fd < 0) {
    Fail(error, "cannot create " + (std::filesystem::path(folderPath) / name).string());
    return nullptr;
  }
  return std::unique_ptr<AtomicFile>(new AtomicFile(target, std::move(*folder), std::move(name), fd));
}

std::unique_ptr<AtomicFile> AtomicFile::OpenKept(const std::string& target, const std::string& tempName,
                                                 std::string* error) {
  std::string folderPath;
  std::optional<DataFolder> folder = OpenTargetFolder(target, folderPath, error);
  if (!folder) return nullptr;
  const int fd = folder->OpenFile(tempName, O_WRONLY | O_CREAT, 0644);
  if (fd < 0) {
    Fail(error, "cannot open " + (std::filesystem::path(folderPath) / tempName).string());
    return nullptr;
  }
  std::unique_ptr<AtomicFile> file(new AtomicFile(target, std::move(*folder), tempName, fd));
  file->kept_ = true;
  return file;
}

void AtomicFile::Discard() {
  if (done_) return;
  done_ = true;
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  ::unlinkat(folder_.fd(), tempName_.c_str(), 0);
}

AtomicFile::AtomicFile(std::string target, DataFolder folder, std::string tempName, int fd)
    : target_(std::move(target)),
      targetName_(std::filesystem::path(target_).filename().string()),
      folder_(std::move(folder)),
      tempName_(std::move(tempName)),
      temp_((std::filesystem::path(folder_.path()) / tempName_).string()),
      fd_(fd) {}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!done_ && !kept_) ::unlinkat(folder_.fd(), tempName_.c_str(), 0);
}

bool AtomicFile::Write(std::string_view bytes, std::string* error) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n =
        Step(AtomicFileStep::Write, [&] { return ::write(fd_, bytes.data() + written, bytes.size() - written); });
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(error, "cannot write " + temp_);
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFile::Commit(std::string* error, Durability durability) {
  if (done_ || fd_ < 0) {
    if (error) *error = temp_ + " was committed already";
    return false;
  }
  done_ = true;
  const auto failAndRemove = [&](const std::string& what) {
    const int saved = errno;
    ::unlinkat(folder_.fd(), tempName_.c_str(), 0);
    errno = saved;
    return Fail(error, what);
  };
  const int fd = std::exchange(fd_, -1);
  const bool now = durability == Durability::Now;
  // Deferred: the write-back starts now, so the later sync mostly finds it done.
  if (!now) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  if (now && Step(AtomicFileStep::Sync, [&] { return ::fsync(fd); }) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return failAndRemove("cannot sync " + temp_);
  }
  if (::close(fd) != 0) return failAndRemove("cannot close " + temp_);
  folder_.MakeRoomFor(targetName_);
  const int dir = folder_.fd();
  if (Step(AtomicFileStep::Rename, [&] { return ::renameat(dir, tempName_.c_str(), dir, targetName_.c_str()); }) != 0) {
    return failAndRemove("cannot rename over " + target_);
  }
  if (!now) return true;
  // Until the folder is on disk the rename is not: a crash may still bring
  // back the old file, so the write is not reported done. The target holds
  // the complete new bytes either way. A file system that cannot sync a
  // folder at all says EINVAL; there the rename is as durable as it gets.
  const int synced = Step(AtomicFileStep::SyncFolder, [&] { return ::fsync(dir); });
  if (synced != 0 && errno != EINVAL) return Fail(error, "cannot sync folder " + folder_.path());
  return true;
}

bool AtomicWriteFile(const std::string& path, std::string_view bytes, std::string* error) {
  const std::unique_ptr<AtomicFile> file = AtomicFile::Create(path, error);
  return file && file->Write(bytes, error) && file->Commit(error);
}

std::size_t RemoveStaleAtomicTemps(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string own = std::string(kTempPrefix) + ProcessToken() + "-";
  std::size_t removed = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsAtomicTempName(name) || name.starts_with(own)) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) ++removed;
  }
  return removed;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace platform
