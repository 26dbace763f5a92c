/*
 * Tests whether a cached file still fits its manifest entry, spending a byte budget that all calls
 * on one object share. Each call opens the file, compares its size and, if the budget covers it,
 * its MD5. False asks for a new download; once the budget is spent, later files pass unopened, so
 * the order of calls decides which are tested.
 */
#include "update/cache_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/logger_helper.h"
#include "platform/files/md5.h"
#include "util/safe_path.h"

namespace VardelEngine {
namespace {

// What one file costs of the budget at least, so many small files do not
// mean as many opens.
constexpr std::int64_t kLeastCost = std::int64_t{64} << 10;

bool IsMd5Text(std::string_view m) {
  return m.size() == 32 && std::all_of(m.begin(), m.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool SameHex(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

bool CacheFileCheck::operator()(const ManifestEntry& s) {
  // The budget spent, the rest are checked when they are used.
  if (budget_ <= 0) return true;
  const std::optional<std::string> path = SafeJoinPath(folder_, s.p);
  if (!path) return false;
  // O_NOFOLLOW refuses a link as the file itself, and O_NONBLOCK keeps a pipe from hanging the
  // open. Size and hash both come from this one descriptor.
  const int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    LoggerHelper::Warning("CheckAssetsUpdate--->>" + *path + " cannot be read; downloaded again");
    return false;
  }
  bool intact = true;
  const std::int64_t cost = std::max<std::int64_t>(info.st_size, kLeastCost);
  if (s.s > 0 && info.st_size != s.s) {
    LoggerHelper::Warning("CheckAssetsUpdate--->>" + *path + " has " + std::to_string(info.st_size) +
                          " bytes, its record says " + std::to_string(s.s) + "; downloaded again");
    intact = false;
  } else if (IsMd5Text(s.m) && budget_ >= cost) {
    const std::optional<std::string> hash = platform::Md5::HexOfFile(fd);
    if (!hash || !SameHex(*hash, s.m)) {
      LoggerHelper::Warning("CheckAssetsUpdate--->>" + *path + " does not match its fingerprint " + std::string(s.m) +
                            "; downloaded again");
      intact = false;
    }
  }
  // The cost is charged even when no hash was made. With 10 MiB left, a 20 MiB file gets only the
  // size test and leaves the budget below zero.
  budget_ -= cost;
  ::close(fd);
  return intact;
}

}  // namespace VardelEngine
