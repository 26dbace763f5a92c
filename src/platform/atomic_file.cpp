#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

namespace platform {
namespace {

constexpr std::string_view kTempPrefix = ".vardel-tmp-";

std::atomic<unsigned> tempCounter{0};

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

// Unlinks the temporary file and fails with the errno the failed step set.
bool FailAndRemove(std::string* error, const std::string& what, const std::string& temp) {
  const int saved = errno;
  ::unlink(temp.c_str());
  errno = saved;
  return Fail(error, what);
}

}  // namespace

bool IsAtomicTempName(std::string_view fileName) {
  if (!fileName.starts_with(kTempPrefix)) return false;
  fileName.remove_prefix(kTempPrefix.size());
  const auto dash = fileName.find('-');
  return dash != std::string_view::npos && IsHex(fileName.substr(0, dash)) && IsHex(fileName.substr(dash + 1));
}

bool AtomicWriteFile(const std::string& path, std::string_view bytes, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "cannot create folder " + folder.string() + ": " + ec.message();
    return false;
  }
  std::string temp;
  int fd = -1;
  do {
    temp = (folder / (std::string(kTempPrefix) + ProcessToken() + "-" + Hex8(tempCounter++))).string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EEXIST);
  if (fd < 0) return Fail(error, "cannot create " + temp);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return FailAndRemove(error, "cannot write " + temp, temp);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return FailAndRemove(error, "cannot sync " + temp, temp);
  }
  if (::close(fd) != 0) return FailAndRemove(error, "cannot close " + temp, temp);
  if (::rename(temp.c_str(), path.c_str()) != 0) return FailAndRemove(error, "cannot rename over " + path, temp);
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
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
