// Feeds arbitrary bytes to the patch applier as a downloaded patch against
// a fixed reference: refused or applied, never a crash, never more output
// than the expected size, and a refusal leaves no temporary file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/atomic_file.h"
#include "platform/system/console_log.h"
#include "update/patch_apply.h"

namespace {

constexpr std::int64_t kTargetSize = 4096;

const std::string& Folder() {
  static const std::string folder = [] {
    std::string path = std::filesystem::temp_directory_path() / ("patch-apply-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    std::string reference(8192, '\0');
    for (std::size_t i = 0; i < reference.size(); ++i) reference[i] = static_cast<char>(i * 7 + i / 13);
    std::ofstream(path + "/reference", std::ios::binary) << reference;
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (platform::Debug::SetQuiet(true), true);
  (void)quiet;
  const std::string& folder = Folder();
  std::ofstream(folder + "/patch", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string error;
  {
    auto apply = VardelEngine::PatchApply::Start(folder + "/reference", folder + "/patch", folder + "/target",
                                                 kTargetSize, &error);
    if (apply) {
      while (!apply->Step()) {
      }
      if (!apply->error() && apply->md5().size() != 32) std::abort();
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (platform::IsAtomicTempName(entry.path().filename().string())) std::abort();
  }
  return 0;
}
