/*
 * Answers simple questions about a file through POSIX calls, and about a text's characters,
 * reporting failure in the return value.
 */
#include "ui/package_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/md5.h"

namespace VardelEngine::PackageFile {

std::uint64_t Length(const std::string& path) {
  struct stat info {};
  // A folder gives 0 too, and so does an empty file, so 0 alone does not prove that nothing is
  // there.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::string> Md5Hex(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> hex = platform::Md5::HexOfFile(fd);
  ::close(fd);
  return hex;
}

// Sets no limit on the value: twenty nines pass, though they exceed 64 bits.
bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace VardelEngine::PackageFile
