/*
 * Answers free-space questions through a replaceable function and falls back to the file system
 * when none is set. The function is looked up at each question, so a replacement or reset counts
 * from the next one.
 */
#include "update/free_space_probe.h"

#include <filesystem>
#include <system_error>

#include "core/logger_helper.h"

namespace VardelEngine {
namespace {

FreeSpaceProbe& Probe() {
  static FreeSpaceProbe probe;
  return probe;
}

std::optional<std::uint64_t> FileSystemFreeSpace(const std::string& folder) {
  std::error_code error;
  // With the error_code argument a missing folder is reported in error instead of thrown.
  const std::filesystem::space_info space = std::filesystem::space(folder, error);
  if (error) {
    LoggerHelper::Warning("FreeSpaceOf--->>free space of " + folder + " unknown: " + error.message());
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(space.available);
}

}  // namespace

void SetFreeSpaceProbe(FreeSpaceProbe probe) { Probe() = std::move(probe); }

std::optional<std::uint64_t> FreeSpaceOf(const std::string& folder) {
  if (const FreeSpaceProbe& probe = Probe()) return probe(folder);
  return FileSystemFreeSpace(folder);
}

}  // namespace VardelEngine
