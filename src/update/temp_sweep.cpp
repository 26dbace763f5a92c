/*
 * Recognizes leftovers of atomic writes by name and deletes them. Split takes the process id out
 * of a name, and the sweep walks the folder tree, removing regular files whose id differs from
 * this process's own.
 */
#include "update/temp_sweep.h"

#include <unistd.h>

#include <filesystem>

#include "core/logger_helper.h"

namespace VardelEngine {
namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The writer names a temporary target + ".tmp" + pid + "_" + counter.
bool Split(std::string_view name, std::string_view* pid) {
  // The last ".tmp" counts: "a.tmp12_3" gives pid "12" and counter "3". A name with nothing before
  // ".tmp" is refused.
  const std::size_t tmp = name.rfind(".tmp");
  if (tmp == std::string_view::npos || tmp == 0) return false;
  const std::string_view rest = name.substr(tmp + 4);
  const std::size_t underscore = rest.find('_');
  if (underscore == std::string_view::npos) return false;
  *pid = rest.substr(0, underscore);
  return AllDigits(*pid) && AllDigits(rest.substr(underscore + 1));
}

}  // namespace

bool IsAtomicWriteTemporary(std::string_view fileName) {
  std::string_view pid;
  return Split(fileName, &pid);
}

int SweepAtomicWriteTemporaries(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string ownPid = std::to_string(::getpid());
  int removed = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // is_regular_file follows links, so links need their own test.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    // Kept in a local string because `pid` is a view into it.
    const std::string name = it->path().filename().string();
    std::string_view pid;
    if (!Split(name, &pid) || pid == ownPid) continue;
    // A separate error code, so one file that cannot be removed does not end the walk.
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) {
      ++removed;
      LoggerHelper::Warning("SweepAtomicWriteTemporaries--->>removed " + it->path().string());
    }
  }
  return removed;
}

}  // namespace VardelEngine
