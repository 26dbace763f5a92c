/*
 * Reads a data folder as it lies on disk and returns the paths that break a rule, so an empty
 * result means the check passed. The functions change nothing and share no state, so callers may
 * run them in any order.
 */
#include "reliability/support/data_folder_check.h"

#include <filesystem>

#include "platform/files/atomic_file.h"
#include "support/file_bytes.h"
#include "update/manifest_format.h"
#include "update/manifest_map.h"
#include "util/file_helper.h"

namespace reliability_test {

namespace fs = std::filesystem;

std::vector<std::string> AtomicTempFiles(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  // With the error code, a missing folder gives an empty result instead of an exception, and an
  // error midway ends the walk with what was found so far.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (platform::IsAtomicTempName(it->path().filename().string())) {
      found.push_back(fs::relative(it->path(), folder).generic_string());
    }
  }
  return found;
}

std::vector<std::string> UnreadableStateFiles(const std::string& data) {
  std::vector<std::string> found;
  // A file that does not exist is accepted; only one that exists and reads as empty is reported.
  if (fs::exists(data + "/version.txt") && test_support::ReadFile(data + "/version.txt").empty()) {
    found.push_back("version.txt");
  }
  for (const char* name : {"unpackCache.json", "unpackServer.json"}) {
    if (fs::exists(data + "/" + name) &&
        !VardelEngine::ParseAssetsUpdateFileJson(test_support::ReadFile(data + "/" + name))) {
      found.push_back(name);
    }
  }
  return found;
}

std::vector<std::string> WrongCachedFiles(const VardelEngine::ManifestMap& cached, const std::string& cacheFolder) {
  std::vector<std::string> found;
  cached.ForEach([&](const VardelEngine::ManifestEntry& record) {
    const std::string path = cacheFolder + "/" + std::string(record.p);
    // The file test comes first, so a missing file or a folder at that path is reported without
    // being read.
    if (!fs::is_regular_file(path) ||
        VardelEngine::FileHelper::GetMD5HashHex(test_support::ReadFile(path)) != record.m) {
      found.push_back(std::string(record.p));
    }
  });
  return found;
}

}  // namespace reliability_test
