#include "platform/module/metadata_registry.h"

#include <cstring>
#include <stdexcept>

#include "platform/system/main_thread.h"

namespace platform {
namespace {

constexpr char kMagic[] = {'V', 'M', 'E', 'T', 'A'};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeader = sizeof(kMagic) + 2;  // magic, version, name length

}  // namespace

const char* SupplementModeName(SupplementMode mode) {
  switch (mode) {
    case SupplementMode::Consistent:
      return "Consistent";
    case SupplementMode::SuperSet:
      return "SuperSet";
  }
  return "Invalid";
}

const char* SupplementResultName(SupplementResult result) {
  switch (result) {
    case SupplementResult::Ok:
      return "OK";
    case SupplementResult::BadImage:
      return "BAD_IMAGE";
    case SupplementResult::NotImplemented:
      return "NOT_IMPLEMENTED";
    case SupplementResult::LibraryNotFound:
      return "LIBRARY_NOT_FOUND";
    case SupplementResult::OnlyAotLibraries:
      return "ONLY_AOT_LIBRARIES";
    case SupplementResult::AlreadyLoaded:
      return "ALREADY_LOADED";
    case SupplementResult::InvalidMode:
      return "INVALID_MODE";
  }
  return "UNKNOWN";
}

std::vector<std::uint8_t> EncodeSupplementImage(std::string_view library, std::span<const std::uint8_t> metadata) {
  // The length has to fit in one byte, and Supplement refuses a zero length.
  if (library.empty() || library.size() > 255) throw std::invalid_argument("supplement library name of 1 to 255 bytes");
  // The name "System" with 10 bytes of metadata makes 7 + 6 + 10 = 23 bytes.
  std::vector<std::uint8_t> image(kHeader + library.size() + metadata.size());
  std::memcpy(image.data(), kMagic, sizeof(kMagic));
  image[sizeof(kMagic)] = kVersion;
  image[sizeof(kMagic) + 1] = static_cast<std::uint8_t>(library.size());
  std::memcpy(image.data() + kHeader, library.data(), library.size());
  // Empty metadata may have a null data(), which memcpy does not accept even for zero bytes.
  if (!metadata.empty()) std::memcpy(image.data() + kHeader + library.size(), metadata.data(), metadata.size());
  return image;
}

MetadataRegistry::MetadataRegistry() : aotLibraries_{"mscorlib", "System", "System.Core"} { VARDEL_MAIN_THREAD_ONLY(); }

MetadataRegistry& MetadataRegistry::Process() {
  VARDEL_MAIN_THREAD_ONLY();
  static MetadataRegistry registry;
  return registry;
}

SupplementResult MetadataRegistry::Supplement(std::span<const std::uint8_t> image, SupplementMode mode) {
  // An enum class can also hold a number cast to it that names no enumerator.
  if (mode != SupplementMode::Consistent && mode != SupplementMode::SuperSet) return SupplementResult::InvalidMode;
  // The size test comes first, so the magic, version and length bytes read from here on lie inside
  // the image.
  if (image.size() < kHeader || std::memcmp(image.data(), kMagic, sizeof(kMagic)) != 0) {
    return SupplementResult::BadImage;
  }
  if (image[sizeof(kMagic)] != kVersion) return SupplementResult::NotImplemented;
  std::size_t nameLength = image[sizeof(kMagic) + 1];
  if (nameLength == 0 || image.size() < kHeader + nameLength) return SupplementResult::BadImage;
  std::string library(reinterpret_cast<const char*>(image.data() + kHeader), nameLength);
  // Tested before aotLibraries_, so a noted module gives this result whether or not its name is in
  // that set.
  if (modules_.contains(library)) return SupplementResult::OnlyAotLibraries;
  if (!aotLibraries_.contains(library)) return SupplementResult::LibraryNotFound;
  // One insert both tests and records: second is false when the name was there already.
  if (!supplemented_.insert(std::move(library)).second) return SupplementResult::AlreadyLoaded;
  return SupplementResult::Ok;
}

void MetadataRegistry::NoteModule(std::string name) { modules_.insert(std::move(name)); }

bool MetadataRegistry::IsSupplemented(std::string_view library) const { return supplemented_.contains(library); }

}  // namespace platform
