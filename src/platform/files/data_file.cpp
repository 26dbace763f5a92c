/*
 * Opens and reads files and folders, with stricter rules below the application's persistent data
 * path than elsewhere. There, DataFolder::Open walks from the root one segment at a time, each
 * opened relative to the descriptor of its parent and without following links, and an entry of the
 * wrong type is removed. OpenFile applies the same rule to the file itself. OpenDataFile joins the
 * two for a full path, and the readers build on it. Paths outside go to the system as they are.
 * Failures leave their reason in errno, so it is saved around each close that could overwrite it.
 */
#include "platform/files/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/objects/application.h"
#include "platform/system/console_log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Enough for an entry replaced between our look and our open, and again.
constexpr int kAttempts = 3;

// Trailing slashes go, so that Below can expect the separator right after the root; a lone "/"
// stays.
std::string DataRoot() {
  std::string root = Application::persistentDataPath();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// What of `path` lies below `root` (empty for the root itself), or nullopt.
std::optional<std::string_view> Below(std::string_view root, std::string_view path) {
  // With root "/data", "/data/a/b" gives "a/b" and "/data" gives an empty view, while "/database"
  // is refused because its rest "base" does not begin with a slash. An empty root or "/" guards
  // nothing.
  if (root.empty() || root == "/" || !path.starts_with(root)) return std::nullopt;
  std::string_view rest = path.substr(root.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  return rest;
}

// Compares whole segments: "a/../b" has a parent step, "a..b/c" has none.
bool HasParentStep(std::string_view path) {
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    if (path.substr(0, slash) == "..") return true;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return false;
}

const char* KindName(mode_t mode) {
  if (S_ISLNK(mode)) return "a link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISREG(mode)) return "a file";
  return "an unknown entry";
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += name;
  return path;
}

// Removes the entry (a folder with all it holds); a link goes itself, what
// it names stays.
bool RemoveEntry(int dirFd, const std::string& shownPath, const std::string& name, mode_t mode, const char* belongs) {
  Debug::LogWarning("Data folder: " + shownPath + " was " + KindName(mode) + " where " + belongs + " belongs; removed");
  // An entry that is already gone counts as removed.
  if (!S_ISDIR(mode)) return ::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT;
  // The folders above were just walked without links, and remove_all
  // never follows one.
  std::error_code ec;
  fs::remove_all(shownPath, ec);
  // Callers report through errno, so the library's error code is carried over.
  if (ec) errno = ec.value();
  return !ec;
}

// The folder `name` of `dirFd`, made when missing and `create`.
int OpenChild(int dirFd, const std::string& shownPath, const std::string& name, bool create) {
  // Three attempts are just enough for a file in the folder's place: the first removes it, the
  // second finds nothing and makes the folder, the third opens it. Without `create` the entry is
  // removed all the same, and the second attempt ends with ENOENT.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == ENOENT) {
      if (!create) return -1;
      // EEXIST means that another thread or process made it first; the next attempt opens that
      // one.
      if (::mkdirat(dirFd, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
      continue;
    }
    if (errno != ELOOP && errno != ENOTDIR) return -1;
    struct stat info {};
    if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return -1;
    }
    // It has become a folder since the failed open, so there is nothing to remove.
    if (S_ISDIR(info.st_mode)) continue;
    if (!RemoveEntry(dirFd, shownPath, name, info.st_mode, "a folder")) return -1;
  }
  errno = ELOOP;
  return -1;
}

template <class Buffer>
std::optional<Buffer> ReadAll(const std::string& path, std::size_t spare) {
  const int fd = OpenDataFile(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // The size is only a first guess: a failed fstat counts as 0, and the loop below finds the real
  // end.
  const std::size_t size = ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  Buffer bytes;
  bytes.reserve(size + 1 + spare);  // the byte that tells growth costs no copy
  bytes.resize(size);
  std::size_t used = 0;
  // For a 10-byte file the first read fills 10 bytes, the buffer grows to 11, and a read of 0 ends
  // the loop. Had an 11th byte come, the buffer would grow to 11 + 5 + 4096 = 4112. An empty file
  // also starts with one byte of room, since a read of zero bytes would look like the end.
  for (;;) {
    // One byte past the size seen tells a file that grew meanwhile.
    if (used == bytes.size()) bytes.resize(used + (used == size ? 1 : used / 2 + 4096));
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Cuts off the probe byte and, when the file shrank meanwhile, the unread tail.
  bytes.resize(used);
  return bytes;
}

}  // namespace

DataFolder::DataFolder(int fd, std::string path, bool guarded) : fd_(fd), path_(std::move(path)), guarded_(guarded) {}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
DataFolder::DataFolder(DataFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), guarded_(other.guarded_) {}

DataFolder& DataFolder::operator=(DataFolder&& other) noexcept {
  // A self-move would otherwise close the descriptor and keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    guarded_ = other.guarded_;
  }
  return *this;
}

DataFolder::~DataFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<DataFolder> DataFolder::Open(const std::string& path, bool create) {
  const std::string root = DataRoot();
  const std::optional<std::string_view> rest = Below(root, path);
  // Outside the data folder the whole path is made and opened in one go; inside, only the root is,
  // and the walk below makes the rest. Links in the root's own path are followed.
  const std::string& start = rest ? root : path;
  if (create) {
    std::error_code ignored;  // the open below tells what went wrong
    fs::create_directories(start, ignored);
  }
  // A ".." segment would let the walk climb back above the root.
  if (rest && HasParentStep(*rest)) {
    errno = EACCES;
    return std::nullopt;
  }
  int fd = ::open(start.empty() ? "." : start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  if (!rest) return DataFolder(fd, path, false);
  std::string shown = root;
  std::string_view left = *rest;
  while (!left.empty()) {
    const std::size_t slash = left.find('/');
    const std::string segment(left.substr(0, slash));
    left = slash == std::string_view::npos ? std::string_view() : left.substr(slash + 1);
    // Doubled slashes and "." are passed over: "a//./b" walks "a", then "b".
    if (segment.empty() || segment == ".") continue;
    shown = Join(shown, segment);
    const int child = OpenChild(fd, shown, segment, create);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (child < 0) return std::nullopt;
    fd = child;
  }
  return DataFolder(fd, path, true);
}

// Outside the data folder the flags go through unchanged. Inside, the entry is checked twice: by
// name before the open, to clear away what is not a regular file, and by descriptor after it,
// since the name may have changed hands in between.
int DataFolder::OpenFile(std::string_view nameView, int flags, mode_t mode) const {
  const std::string name(nameView);
  if (!guarded_) return ::openat(fd_, name.c_str(), flags | O_CLOEXEC, mode);
  if (name.empty() || name == "." || name == "..") {
    errno = name.empty() ? ENOENT : EISDIR;
    return -1;
  }
  const std::string shown = Join(path_, name);
  // Truncation waits until the open descriptor has proved to be a regular file.
  const bool truncate = (flags & O_TRUNC) != 0;
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no partner.
  const int openFlags = (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat info {};
    // O_EXCL wants a fresh name: whatever is there makes the open fail.
    if ((flags & O_EXCL) == 0 && ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(info.st_mode) && !RemoveEntry(fd_, shown, name, info.st_mode, "a file")) {
      return -1;
    }
    const int fd = ::openat(fd_, name.c_str(), openFlags, mode);
    if (fd < 0) {
      // Replaced between the look and the open: look again.
      if ((flags & O_EXCL) == 0 && (errno == ELOOP || errno == ENXIO || errno == EISDIR)) continue;
      return -1;
    }
    struct stat opened {};
    const bool ok = ::fstat(fd, &opened) == 0;
    // A folder opened read-only, for one, gets this far without an error.
    if (ok && !S_ISREG(opened.st_mode)) {
      ::close(fd);
      if ((flags & O_EXCL) == 0) continue;
      errno = EEXIST;
      return -1;
    }
    if (!ok || (truncate && ::ftruncate(fd, 0) != 0)) {
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return -1;
    }
    return fd;
  }
  errno = ELOOP;
  return -1;
}

// A rename replaces a link, FIFO, socket or device by itself, so those are only logged; a folder
// would make it fail and is removed first. The outcome is not returned: if the folder stays, the
// rename reports it.
void DataFolder::MakeRoomFor(std::string_view nameView) const {
  const std::string name(nameView);
  struct stat info {};
  if (!guarded_ || ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(info.st_mode)) return;
  const std::string shown = Join(path_, name);
  if (S_ISDIR(info.st_mode)) {
    RemoveEntry(fd_, shown, name, info.st_mode, "a file");
    return;
  }
  Debug::LogWarning("Data folder: " + shown + " was " + KindName(info.st_mode) + " where a file belongs; replaced");
}

// "/data/a/f" opens folder "/data/a" and then "f" in it. A guarded path has a slash after the
// root, so rfind finds one. Parent folders are not made, even with O_CREAT.
int OpenDataFile(const std::string& path, int flags, mode_t mode) {
  if (!IsGuardedPath(path)) return ::open(path.c_str(), flags | O_CLOEXEC, mode);
  const std::size_t slash = path.rfind('/');
  if (std::string_view(path).substr(slash + 1) == "..") {
    errno = EACCES;
    return -1;
  }
  const std::optional<DataFolder> folder = DataFolder::Open(path.substr(0, slash), false);
  if (!folder) return -1;
  return folder->OpenFile(std::string_view(path).substr(slash + 1), flags, mode);
}

std::optional<std::string> ReadDataFile(const std::string& path, std::size_t spare) {
  return ReadAll<std::string>(path, spare);
}

std::optional<std::vector<std::uint8_t>> ReadDataFileBytes(const std::string& path) {
  return ReadAll<std::vector<std::uint8_t>>(path, 0);
}

// The root itself is not guarded, only what lies below it. The view returned by Below points into
// `path`, so the temporary root string may go.
bool IsGuardedPath(std::string_view path) {
  const std::optional<std::string_view> rest = Below(DataRoot(), path);
  return rest && !rest->empty();
}

}  // namespace platform
