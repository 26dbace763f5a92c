// Metadata supplements for the ahead-of-time-compiled core libraries that a
// game-logic module's generic code needs.
//
//   auto code = platform::MetadataRegistry::Process().Supplement(image, platform::SupplementMode::SuperSet);
//   Log("ret:{}", platform::SupplementResultName(code));
//
// A supplement image is "VMETA", a format version byte (1), the library name
// as a length byte and ASCII text, then the metadata itself. Each library is
// supplemented once.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"

namespace platform {

enum class SupplementMode { Consistent = 0, SuperSet = 1 };

enum class SupplementResult {
  Ok = 0,
  BadImage = 1,
  NotImplemented = 2,
  LibraryNotFound = 3,
  OnlyAotLibraries = 4,
  AlreadyLoaded = 5,
  InvalidMode = 6,
};

VARDEL_API const char* SupplementModeName(SupplementMode mode);
VARDEL_API const char* SupplementResultName(SupplementResult result);

// The bytes of a supplement image for `library` (1 to 255 bytes; otherwise
// std::invalid_argument).
VARDEL_API std::vector<std::uint8_t> EncodeSupplementImage(std::string_view library,
                                                           std::span<const std::uint8_t> metadata);

class VARDEL_API MetadataRegistry {
 public:
  MetadataRegistry();

  // The registry of this process (modules and supplements are process-wide).
  static MetadataRegistry& Process();

  SupplementResult Supplement(std::span<const std::uint8_t> image, SupplementMode mode);
  // A module loaded from bytes: its library can not be supplemented.
  void NoteModule(std::string name);
  bool IsSupplemented(std::string_view library) const;

 private:
  std::set<std::string, std::less<>> aotLibraries_;
  std::set<std::string, std::less<>> modules_;
  std::set<std::string, std::less<>> supplemented_;
};

}  // namespace platform
