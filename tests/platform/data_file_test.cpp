// What another app can leave where a file or folder of the data folder
// belongs (links to outside files and folders, FIFOs, folders, files), met
// by every kind of open: nothing outside is touched, nothing blocks, the
// stranger is removed with a warning and a write leaves a real file.
#include "platform/files/data_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/files/atomic_file.h"
#include "platform/objects/application.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecret = "outside bytes, never to change";

enum class Kind { File, LinkToFile, LinkToFolder, DanglingLink, Fifo, Folder };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::File:
      return "a file of ours";
    case Kind::LinkToFile:
      return "a link to an outside file";
    case Kind::LinkToFolder:
      return "a link to an outside folder";
    case Kind::DanglingLink:
      return "a link to a missing outside file";
    case Kind::Fifo:
      return "a FIFO";
    case Kind::Folder:
      return "a folder with a file in it";
  }
  return "?";
}

// Every file below `folder` (links not followed) with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    files[name] = entry.is_symlink()        ? "link to " + fs::read_symlink(entry.path()).string()
                  : entry.is_regular_file() ? test_support::ReadFile(entry.path().string())
                  : entry.is_directory()    ? "folder"
                                            : "other";
  }
  return files;
}

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Application::config();
    ApplicationConfig config = saved_;
    config.persistentDataPath = data_;
    Application::Configure(config);
    fs::create_directories(data_);
    fs::create_directories(outside_ + "/folder");
    test_support::WriteFile(outside_ + "/secret", kSecret);
    test_support::WriteFile(outside_ + "/folder/x", kSecret);
    before_ = Contents(outside_);
  }
  void TearDown() override { Application::Configure(saved_); }

  void Plant(Kind kind, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    switch (kind) {
      case Kind::File:
        test_support::WriteFile(path, "old");
        break;
      case Kind::LinkToFile:
        fs::create_symlink(outside_ + "/secret", path);
        break;
      case Kind::LinkToFolder:
        fs::create_directory_symlink(outside_ + "/folder", path);
        break;
      case Kind::DanglingLink:
        fs::create_symlink(outside_ + "/none", path);
        break;
      case Kind::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        break;
      case Kind::Folder:
        fs::create_directories(path);
        test_support::WriteFile(path + "/inside", "x");
        break;
    }
  }

  test_support::TempFolder root_{"data-file"};
  std::string data_ = root_.path() + "/data";
  std::string outside_ = root_.path() + "/outside";
  std::map<std::string, std::string> before_;
  ApplicationConfig saved_;
};

// What an operation leaves: the bytes of the target (nullopt: none), or
// whether it failed as for a missing file.
struct Operation {
  const char* name;
  // Runs on `path`; returns what it read or wrote, or nullopt when it
  // found nothing to work on.
  std::function<std::optional<std::string>(const std::string& path)> run;
  // The file's bytes afterwards when it held "old" (nullopt: missing).
  std::optional<std::string> fromOld;
  // The same when something else stood there.
  std::optional<std::string> fromStranger;
};

std::optional<std::string> WriteThrough(const std::string& path, int flags) {
  const int fd = OpenDataFile(path, flags, 0644);
  if (fd < 0) return std::nullopt;
  const bool written = ::write(fd, "new", 3) == 3;
  ::close(fd);
  return written ? std::optional<std::string>("new") : std::nullopt;
}

const Operation kOperations[] = {
    {"read", [](const std::string& path) { return ReadDataFile(path); }, "old", std::nullopt},
    {"append", [](const std::string& path) { return WriteThrough(path, O_WRONLY | O_APPEND | O_CREAT); }, "oldnew",
     "new"},
    {"append to an existing file", [](const std::string& path) { return WriteThrough(path, O_WRONLY | O_APPEND); },
     "oldnew", std::nullopt},
    {"truncate", [](const std::string& path) { return WriteThrough(path, O_WRONLY | O_CREAT | O_TRUNC); }, "new",
     "new"},
    {"atomic replacement",
     [](const std::string& path) {
       return AtomicWriteFile(path, "new") ? std::optional<std::string>("new") : std::nullopt;
     },
     "new", "new"},
};

TEST_F(DataFileTest, WhatStandsWhereAFileBelongsIsRemovedAndNothingOutsideChanges) {
  for (const Operation& operation : kOperations) {
    for (const Kind kind :
         {Kind::File, Kind::LinkToFile, Kind::LinkToFolder, Kind::DanglingLink, Kind::Fifo, Kind::Folder}) {
      SCOPED_TRACE(std::string(operation.name) + " of " + KindName(kind));
      const std::string path = data_ + "/state.json";
      fs::remove_all(path);
      Plant(kind, path);
      test_support::ScopedLogCapture capture;
      const std::optional<std::string> result = operation.run(path);
      const std::optional<std::string> expected = kind == Kind::File ? operation.fromOld : operation.fromStranger;

      EXPECT_EQ(Contents(outside_), before_);
      EXPECT_EQ(capture.Contains("Data folder: " + path + " was "), kind != Kind::File);
      const fs::file_status left = fs::symlink_status(path);
      if (expected) {
        ASSERT_TRUE(fs::is_regular_file(left));
        EXPECT_EQ(test_support::ReadFile(path), *expected);
      } else {
        EXPECT_FALSE(fs::exists(left)) << "a stranger stayed";
        EXPECT_FALSE(result);
      }
    }
  }
}

TEST_F(DataFileTest, WhatStandsWhereAFolderBelongsIsReplacedByARealFolder) {
  for (const Kind kind : {Kind::LinkToFolder, Kind::LinkToFile, Kind::DanglingLink, Kind::Fifo, Kind::File}) {
    SCOPED_TRACE(KindName(kind));
    fs::remove_all(data_ + "/cache1");
    Plant(kind, data_ + "/cache1/ab");
    test_support::ScopedLogCapture capture;
    ASSERT_TRUE(AtomicWriteFile(data_ + "/cache1/ab/x", "new"));
    EXPECT_EQ(Contents(outside_), before_);
    EXPECT_TRUE(capture.Contains("Data folder: " + data_ + "/cache1/ab was "));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(data_ + "/cache1/ab")));
    EXPECT_EQ(test_support::ReadFile(data_ + "/cache1/ab/x"), "new");
    // A read below a stranger finds nothing and leaves no stranger behind.
    fs::remove_all(data_ + "/cache1");
    Plant(kind, data_ + "/cache1/ab");
    errno = 0;
    EXPECT_FALSE(ReadDataFile(data_ + "/cache1/ab/x"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ + "/cache1/ab")));
    EXPECT_EQ(Contents(outside_), before_);
  }
}

TEST_F(DataFileTest, AStepOutOfTheDataFolderIsRefused) {
  for (const std::string& path :
       {data_ + "/../outside/secret", data_ + "/cache/../../outside/secret", data_ + "/./cache/../../outside/secret"}) {
    SCOPED_TRACE(path);
    errno = 0;
    EXPECT_LT(OpenDataFile(path, O_WRONLY | O_TRUNC), 0);
    EXPECT_EQ(errno, EACCES);
    EXPECT_FALSE(AtomicWriteFile(path, "new"));
    EXPECT_EQ(Contents(outside_), before_);
  }
}

// The data folder itself may be a link (as on devices whose data folder
// lives elsewhere), and paths outside it belong to whoever named them.
TEST_F(DataFileTest, TheDataFolderItselfAndPathsOutsideItAreTakenAsGiven) {
  fs::create_directory_symlink(data_, root_.path() + "/data-link");
  ApplicationConfig config = Application::config();
  config.persistentDataPath = root_.path() + "/data-link";
  Application::Configure(config);
  ASSERT_TRUE(AtomicWriteFile(root_.path() + "/data-link/cache/a", "through the data folder's own link"));
  EXPECT_EQ(test_support::ReadFile(data_ + "/cache/a"), "through the data folder's own link");

  fs::create_symlink(outside_ + "/secret", root_.path() + "/log-link");
  const int fd = OpenDataFile(root_.path() + "/log-link", O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "+", 1), 1);
  ::close(fd);
  EXPECT_EQ(test_support::ReadFile(outside_ + "/secret"), std::string(kSecret) + "+");
}

}  // namespace
}  // namespace platform
