#include "platform/module/module_loader.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/module/metadata_registry.h"
#include "platform/module/private_file.h"
#include "platform/objects/application.h"
#include "platform/objects/component_registry.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// vector, which is why the loading test checks for that first.
std::vector<std::uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ModuleLoader, LoadsAModuleFromBytesAndRunsItsEntryPoint) {
  const auto image = ReadFile(VARDEL_TEST_MODULE);
  ASSERT_FALSE(image.empty());
  // The component must be absent beforehand, or finding it afterwards would not prove that the
  // load registered it.
  ASSERT_FALSE(ComponentRegistry::Contains("ModuleGreeter"));
  std::string error;
  ASSERT_TRUE(ModuleLoader::LoadFromBytes(image, "greeter", &error)) << error;
  EXPECT_TRUE(ComponentRegistry::Contains("ModuleGreeter"));
  EXPECT_TRUE(ComponentRegistry::Create("ModuleGreeter"));
}

std::string FdTarget(int fd) {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

bool FolderIsEmpty(const std::string& folder) { return std::filesystem::is_empty(folder); }

TEST(PrivateFile, IsAMemoryFileOrAnUnlinkedOwnerOnlyFile) {
  test_support::TempFolder folder;
  for (const bool memory : {true, false}) {
    SCOPED_TRACE(memory ? "memory file" : "fallback");
    std::string error;
    const int fd = OpenPrivateFile("probe", {folder.path(), memory}, &error);
    ASSERT_GE(fd, 0) << error;
    const std::string target = FdTarget(fd);
    if (memory) {
      EXPECT_EQ(target.rfind("/memfd:probe", 0), 0U) << target;
    } else {
      EXPECT_EQ(target.rfind(folder.path() + "/", 0), 0U) << target;
      EXPECT_NE(target.find("(deleted)"), std::string::npos) << target;
      EXPECT_TRUE(FolderIsEmpty(folder.path()));
      struct stat st {};
      ASSERT_EQ(::fstat(fd, &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600U);
    }
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
  }
}

TEST(PrivateFile, FallbackIntoAMissingFolderFailsWithBothReasons) {
  test_support::TempFolder folder;
  const std::string missing = folder.path() + "/missing";
  std::string error;
  EXPECT_EQ(OpenPrivateFile("probe", {missing, false}, &error), -1);
  EXPECT_NE(error.find("memory file: skipped"), std::string::npos) << error;
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// Memory files refused: the module goes through a file in the temporary
// folder, which is gone from the folder once open.
TEST(ModuleLoader, LoadsThroughTheTemporaryFolderWithoutMemoryFiles) {
  const auto image = ReadFile(VARDEL_TEST_FALLBACK_MODULE);
  ASSERT_FALSE(image.empty());
  test_support::TempFolder cache;
  const ApplicationConfig saved = Application::config();
  ApplicationConfig config = saved;
  config.temporaryCachePath = cache.path();
  Application::Configure(config);
  ModuleLoader::UseMemoryFiles(false);
  std::string error;
  const bool loaded = ModuleLoader::LoadFromBytes(image, "fallback", &error);
  ModuleLoader::UseMemoryFiles(true);
  Application::Configure(saved);
  ASSERT_TRUE(loaded) << error;
  EXPECT_TRUE(ComponentRegistry::Create("FallbackGreeter"));
  EXPECT_TRUE(FolderIsEmpty(cache.path()));
}

TEST(ModuleLoader, RefusesWhatIsNotAModule) {
  auto truncated = ReadFile(VARDEL_TEST_MODULE);
  truncated.resize(truncated.size() / 3);
  // Without section headers only the segments tell that bytes are missing.
  auto cutSegments = truncated;
  constexpr std::size_t kShnum = offsetof(ElfW(Ehdr), e_shnum);
  cutSegments[kShnum] = cutSegments[kShnum + 1] = 0;
  // The same library said to be for the other ELF class, or for a machine
  // this process is not.
  auto otherClass = ReadFile(VARDEL_TEST_MODULE);
  otherClass[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64;
  auto otherMachine = ReadFile(VARDEL_TEST_MODULE);
  constexpr std::size_t kMachine = offsetof(ElfW(Ehdr), e_machine);
  otherMachine[kMachine] = EM_RISCV;
  otherMachine[kMachine + 1] = 0;
  const struct {
    const char* name;
    std::vector<std::uint8_t> image;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a shared library image"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a shared library image"},
      {"truncated", truncated, "section headers outside the image"},
      {"cut segments", cutSegments, "a segment lies outside the image"},
      {"other class", otherClass, "a shared library for another machine"},
      {"other machine", otherMachine, "a shared library for another machine"},
      {"no entry", ReadFile(VARDEL_TEST_NO_ENTRY_MODULE), "no entry point VardelModuleMain"},
      {"older interface", ReadFile(VARDEL_TEST_OLD_INTERFACE_MODULE),
       "built for module interface version 0, this player loads version 1"},
      {"no interface", ReadFile(VARDEL_TEST_NO_INTERFACE_MODULE), "declares no module interface version"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ModuleLoader::LoadFromBytes(c.image, c.name, &error)) << c.name;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A refused module's entry point never ran.
  EXPECT_FALSE(ComponentRegistry::Create("StaleGreeter"));
}

TEST(MetadataRegistry, SupplementsEachCoreLibraryOnceAndNamesEveryFailure) {
  MetadataRegistry registry;
  // Noting the module is what separates the last two rows: basegamell is known and gives
  // OnlyAotLibraries, while Game.Extras was never noted and gives LibraryNotFound.
  registry.NoteModule("basegamell");
  const std::vector<std::uint8_t> metadata = {1, 2, 3};
  auto image = [&](std::string_view library) { return EncodeSupplementImage(library, metadata); };
  auto badVersion = image("System");
  // Byte 5 follows the five letters VMETA and holds the format version, which is 1 in the
  // handwritten row below.
  badVersion[5] = 9;
  const struct {
    std::vector<std::uint8_t> image;
    // Kept as an int so that a row can carry 7, a mode the registry must refuse.
    int mode;
    SupplementResult expected;
    const char* name;
  } cases[] = {
      {image("mscorlib"), 1, SupplementResult::Ok, "OK"},
      {image("mscorlib"), 1, SupplementResult::AlreadyLoaded, "ALREADY_LOADED"},
      {image("System.Core"), 0, SupplementResult::Ok, "OK"},
      {image("System"), 7, SupplementResult::InvalidMode, "INVALID_MODE"},
      {{'V', 'M'}, 1, SupplementResult::BadImage, "BAD_IMAGE"},
      {{'V', 'M', 'E', 'T', 'A', 1, 0}, 1, SupplementResult::BadImage, "BAD_IMAGE"},  // no name
      {badVersion, 1, SupplementResult::NotImplemented, "NOT_IMPLEMENTED"},
      {image("Game.Extras"), 1, SupplementResult::LibraryNotFound, "LIBRARY_NOT_FOUND"},
      {image("basegamell"), 1, SupplementResult::OnlyAotLibraries, "ONLY_AOT_LIBRARIES"},
  };
  for (const auto& c : cases) {
    const auto result = registry.Supplement(c.image, static_cast<SupplementMode>(c.mode));
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_STREQ(SupplementResultName(result), c.name);
    EXPECT_EQ(static_cast<int>(result), static_cast<int>(c.expected));
  }
  // A header that claims more name bytes than the image holds.
  auto cut = image("System");
  // Nine bytes hold the five letters, the version and at most three more, too few for the six
  // letters of "System".
  cut.resize(9);
  EXPECT_EQ(registry.Supplement(cut, SupplementMode::SuperSet), SupplementResult::BadImage);
  EXPECT_TRUE(registry.IsSupplemented("mscorlib"));
  // "System" was tried with a bad mode, a bad version and a cut image; a failed attempt must not
  // mark the library as supplemented.
  EXPECT_FALSE(registry.IsSupplemented("System"));
  // 256 is one more than a single byte can count.
  EXPECT_THROW(EncodeSupplementImage(std::string(256, 'x'), metadata), std::invalid_argument);
  EXPECT_STREQ(SupplementModeName(SupplementMode::SuperSet), "SuperSet");
  EXPECT_STREQ(SupplementModeName(SupplementMode::Consistent), "Consistent");
}

}  // namespace
}  // namespace platform
