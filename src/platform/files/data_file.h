// The one way files under the data folder are opened. Another app on the
// phone, or a damaged disk, can leave a link, a FIFO, a device or a folder
// where a file of ours belongs; a plain open() would write through the link
// to a file outside, or block for ever on the FIFO.
//
//   const int fd = platform::OpenDataFile(path, O_WRONLY | O_APPEND | O_CREAT);
//   if (fd < 0) ... errno says why (ENOENT: missing, or found unusable and removed)
//
//   auto folder = platform::DataFolder::Open(folderPath, true);  // walked, created
//   const int temp = folder->OpenFile(name, O_WRONLY | O_CREAT | O_EXCL);
//
// Below the data folder (Application::persistentDataPath) every folder is
// walked from the data folder's own descriptor with openat and O_NOFOLLOW,
// and every file is opened with O_NOFOLLOW and O_NONBLOCK and must prove a
// regular file by fstat. What is found instead (a link where a file or a
// folder belongs, a FIFO, device or socket where a file belongs, a folder
// where a file belongs, a file where a folder belongs) is removed with a
// warning and treated as missing, so the next write makes a real one. A
// link is removed, never followed: nothing outside the data folder is
// touched. O_TRUNC truncates only once the file proved regular. A ".."
// segment is refused (EACCES).
//
// Paths outside the data folder belong to whoever named them (a log file
// given on the command line, test folders): they are opened as open(2)
// would, links followed, nothing removed.
//
// Thread-safety: any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An open folder of a path walk; closes its descriptor when dropped.
class DataFolder {
 public:
  // Null (errno set) when `path` is not a folder that can be opened; with
  // `create`, missing folders are made first.
  static std::optional<DataFolder> Open(const std::string& path, bool create);

  DataFolder(DataFolder&& other) noexcept;
  DataFolder& operator=(DataFolder&& other) noexcept;
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
  ~DataFolder();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Below the data folder: what should not be there is replaced.
  bool guarded() const { return guarded_; }

  // openat(fd(), name, flags, mode) under the rules above; -1 and errno.
  int OpenFile(std::string_view name, int flags, mode_t mode = 0644) const;
  // Before a rename over `name`: a folder there would make it fail for
  // ever, so it goes (guarded only); any other thing but a regular file is
  // replaced by the rename itself and only warned about.
  void MakeRoomFor(std::string_view name) const;

 private:
  DataFolder(int fd, std::string path, bool guarded);

  int fd_ = -1;
  std::string path_;
  bool guarded_ = false;
};

// open(2) of the file `path` under the rules above: -1 and errno.
int OpenDataFile(const std::string& path, int flags, mode_t mode = 0644);

// The whole file; nullopt (errno set, ENOENT when it is missing or was
// removed) when it cannot be read. `spare` bytes of capacity are added.
std::optional<std::string> ReadDataFile(const std::string& path, std::size_t spare = 0);
std::optional<std::vector<std::uint8_t>> ReadDataFileBytes(const std::string& path);

// Whether `path` lies below the data folder and is walked without links.
bool IsGuardedPath(std::string_view path);

}  // namespace platform
