// The cache-folder listing: which cache records have their file, with the
// rules for folders and symbolic links.
#include "update/cache_file_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace VardelEngine {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "bytes";
}

TEST(CacheFileIndexTest, MarksTheRecordsWhoseFileIsThere) {
  test_support::TempFolder temp("cache-index");
  const fs::path root = fs::path(temp.path()) / "cache";
  Write(root / "ab/file");
  Write(root / "deep/a/b/c");
  Write(root / "unlisted");
  Write(root / "ab/removed");
  Write(fs::path(temp.path()) / "outside/target");
  fs::create_symlink(fs::path(temp.path()) / "outside/target", root / "ab/linked");
  fs::create_symlink(fs::path(temp.path()) / "outside", root / "dirlink");
  fs::create_symlink(fs::path(temp.path()) / "outside/none", root / "dangling");
  fs::create_directories(root / "folder");

  ManifestMap cache;
  for (const char* p :
       {"ab/file", "deep/a/b/c", "ab/missing", "ab/linked", "dirlink/target", "dangling", "folder", "ab/removed"}) {
    cache.Set(UnpackAssetsData{p, "1", p, "", 1, 1});
  }
  cache.Remove("ab/removed");

  struct Case {
    const char* p;
    bool present;
  };
  for (const std::string& folder : {root.string(), root.string() + "/"}) {
    const CacheFileIndex files = CacheFileIndex::Scan(folder, cache);
    for (const Case& c :
         {Case{"ab/file", true}, Case{"deep/a/b/c", true}, Case{"ab/missing", false},
          Case{"ab/linked", true},        // a link to a regular file counts
          Case{"dirlink/target", false},  // a link to a folder is not followed
          Case{"dangling", false}, Case{"folder", false}, Case{"ab/removed", false},  // a dead record is not the map's
          Case{"unlisted", false}}) {
      SCOPED_TRACE(std::string(c.p) + " in " + folder);
      EXPECT_EQ(files.Contains(std::string_view(c.p)), c.present);
      std::size_t slot = 0;
      if (cache.Find(c.p, &slot)) {
        EXPECT_EQ(files.Contains(slot), c.present);
      }
    }
    EXPECT_EQ(files.Count(), 3u);
  }
  EXPECT_EQ(CacheFileIndex::Scan(temp.path() + "/nowhere", cache).Count(), 0u);
}

}  // namespace
}  // namespace VardelEngine
