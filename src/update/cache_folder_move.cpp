/*
 * Keeps downloaded files across a change of cache folder by renaming them from the previous folder
 * into the current one. Run picks the records whose fingerprint both manifests share and moves
 * each file whose bytes still match. LeftBehind then lists the records whose file stayed in the
 * previous folder, and Finish deletes that folder. Run stores both folder paths for the later
 * calls and Finish clears them, so LeftBehind has to be asked before Finish.
 */
#include "update/cache_folder_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "core/logger_helper.h"
#include "platform/files/data_file.h"
#include "platform/files/md5.h"
#include "update/record_path.h"

namespace VardelEngine {
namespace {

// A fingerprint that fails this test leaves Holds with only the size to go by. The unsigned char
// parameter matters: isxdigit is undefined for the negative values a plain char can have.
bool IsMd5Text(std::string_view m) {
  return m.size() == 32 && std::all_of(m.begin(), m.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Ignores case because IsMd5Text admits both. The lengths are compared first, since std::equal
// reads as many characters from b as a has.
bool SameHex(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Whether the open file holds the record's bytes.
bool Holds(int fd, const ManifestEntry& record) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A record size of zero or less says nothing about the file, so only the fingerprint is tested
  // then.
  if (record.s > 0 && info.st_size != record.s) return false;
  if (!IsMd5Text(record.m)) return true;
  platform::Md5 md5;
  // Read in pieces of 64 KB, so memory use does not grow with the file: with full reads, 150,000
  // bytes come as 65,536, 65,536 and 18,928, then a read of 0 ends the loop.
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return SameHex(md5.HexDigest(), record.m);
    md5.Update(buffer.data(), static_cast<std::size_t>(got));
  }
}

// Renames `previous` + p to `current` + p when the file there holds the
// record's bytes.
bool MoveOne(const std::string& previous, const std::string& current, const ManifestEntry& record) {
  const std::string_view p = record.p;
  if (UnsafeRecordPathReason(p)) return false;
  const std::size_t slash = p.rfind('/');
  // The folder part keeps its slash: "a/b.png" splits into "a/" and "b.png", and "b.png" alone
  // into an empty folder and the whole name.
  const std::string folder(slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1));
  const std::string name(p.substr(slash == std::string_view::npos ? 0 : slash + 1));
  const std::optional<platform::DataFolder> from = platform::DataFolder::Open(previous + folder, false);
  if (!from) return false;
  // O_NOFOLLOW fails on a link and O_NONBLOCK keeps a FIFO from blocking the open; Holds then
  // turns down what is no regular file.
  const int fd = from->OpenFile(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  const bool holds = Holds(fd, record);
  ::close(fd);
  if (!holds) {
    LoggerHelper::Warning("CacheFolderMove--->>" + previous + std::string(p) + " does not hold its record; not kept");
    return false;
  }
  const std::optional<platform::DataFolder> to = platform::DataFolder::Open(current + folder, true);
  if (!to) {
    LoggerHelper::Error("CacheFolderMove--->>cannot open " + current + folder + ": " + std::strerror(errno));
    return false;
  }
  to->MakeRoomFor(name);
  // The names are resolved against the two open folders, not the full paths. On failure, such as
  // folders on different file systems, the file stays where it was.
  if (::renameat(from->fd(), name.c_str(), to->fd(), name.c_str()) != 0) {
    LoggerHelper::Error("CacheFolderMove--->>cannot move " + previous + std::string(p) + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::directory;
}

}  // namespace

std::size_t CacheFolderMove::Run(const std::string& previous, const std::string& current, const ManifestMap& cache,
                                 const ManifestMap& server) {
  // These returns come before the members are set, so on a fresh object LeftBehind and Finish then
  // find no folder and do nothing.
  if (previous.empty() || current.empty() || previous == current || !IsFolder(previous)) return 0;
  previous_ = previous;
  current_ = current;
  std::size_t moved = 0;
  server.ForEach([&](const ManifestEntry& s) {
    const ManifestEntry* kept = cache.Find(s.p);
    if (kept && kept->m == s.m && MoveOne(previous, current, *kept)) ++moved;
  });
  LoggerHelper::Debug("CacheFolderMove: " + std::to_string(moved) + " files kept from " + previous + " in " + current);
  return moved;
}

std::vector<std::string> CacheFolderMove::LeftBehind(const ManifestMap& cache) const {
  std::vector<std::string> left;
  if (previous_.empty()) return left;
  cache.ForEach([&](const ManifestEntry& record) {
    if (UnsafeRecordPathReason(record.p)) return;
    std::error_code ec;
    const std::string p(record.p);
    // A file in both folders is not listed, because its record still has a file in the current
    // one; neither is a file missing from both.
    if (!std::filesystem::exists(std::filesystem::symlink_status(current_ + p, ec)) &&
        std::filesystem::exists(std::filesystem::symlink_status(previous_ + p, ec))) {
      left.push_back(p);
    }
  });
  return left;
}

void CacheFolderMove::Finish(const std::string& keep) {
  // Emptied before the tests, so a second Finish does nothing, whichever way this one ends.
  const std::string previous = std::exchange(previous_, {});
  const std::string current = std::exchange(current_, {});
  if (previous.empty() || previous == keep || previous == current || !IsFolder(previous)) return;
  std::error_code ec;
  // remove_all takes links away without following them.
  std::filesystem::remove_all(previous, ec);
  if (ec) {
    LoggerHelper::Error("CacheFolderMove--->>cannot remove " + previous + ": " + ec.message());
  } else {
    LoggerHelper::Debug("CacheFolderMove: removed " + previous);
  }
}

}  // namespace VardelEngine
