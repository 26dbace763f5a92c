// The content_crypt tool's output goes through the loader's own code: a
// scrambled bundle descrambles and opens, an encrypted image decrypts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "loader/build_settings.h"
#include "loader/payload_checks.h"
#include "loader/support/fixtures.h"
#include "loader/xxtea.h"
#include "platform/bundle/asset_bundle.h"
#include "platform/bundle/text_asset.h"
#include "support/temp_folder.h"

namespace VardelEngine {
namespace {

// The stream is a temporary and closes at the end of the statement, so the bytes are on disk
// before the tool is started.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Returns the raw status of std::system, not the exit code, so callers should only compare it with
// 0. The tool's error output is dropped, as some tests make it fail on purpose.
int RunTool(const std::string& arguments) {
  return std::system((std::string(CONTENT_CRYPT_TOOL) + " " + arguments + " 2>/dev/null").c_str());
}

TEST(ContentCryptTool, ScrambledBundleDescramblesAndOpensThroughTheLoader) {
  test_support::TempFolder folder;
  const auto bundle = loader_test::TextBundle("tool", {{"greeting", "hello"}});
  WriteFile(folder.path() + "/plain", bundle);
  ASSERT_EQ(RunTool("scramble " + folder.path() + "/plain " + folder.path() + "/scrambled 41"), 0);
  auto payload = loader_test::FileBytes(folder.path() + "/scrambled");
  ASSERT_EQ(payload.size(), bundle.size());
  // Checked before descrambling: the scrambled bytes must no longer look like a plain bundle, yet
  // still be accepted as a valid payload.
  EXPECT_FALSE(PayloadChecks::HasPlainSignature(payload));
  EXPECT_TRUE(PayloadChecks::IsBytesValid(payload));
  // Works in place, so payload itself must now equal the original bundle.
  ASSERT_TRUE(PayloadChecks::DecryptDataNoAlloc(payload));
  EXPECT_EQ(payload, bundle);
  auto opened = platform::AssetBundle::LoadFromMemory(payload);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->LoadAsset<platform::TextAsset>("greeting")->text(), "hello");
}

TEST(ContentCryptTool, EncryptedImageDecryptsWithTheBuildKey) {
  test_support::TempFolder folder;
  // Covers an empty module and lengths that are not multiples of four, where padding is needed.
  for (const std::size_t size : {0u, 1u, 6u, 4099u}) {
    std::vector<std::uint8_t> module(size);
    for (std::size_t i = 0; i < size; ++i) module[i] = static_cast<std::uint8_t>(i * 13 + 7);
    WriteFile(folder.path() + "/module", module);
    ASSERT_EQ(RunTool("encrypt " + folder.path() + "/module " + folder.path() + "/image"), 0);
    const auto image = loader_test::FileBytes(folder.path() + "/image");
    // The length is rounded up to a multiple of four, plus four more bytes: 0 gives 4, 1 gives 8,
    // 6 gives 12 and 4099 gives 4104.
    EXPECT_EQ(image.size(), (size + 3) / 4 * 4 + 4) << size;
    // Compares the whole vector, so the padding must be gone and the exact length restored.
    EXPECT_EQ(Xxtea::Decrypt(image, BuildSettings::kGameModuleKey), module) << size;
  }
}

TEST(ContentCryptTool, RefusesWhatTheLoaderCouldNotUndo) {
  test_support::TempFolder folder;
  // Six bytes that do not form a bundle. Like the absent file below, they must end in a non-zero
  // status, so that a build script notices.
  WriteFile(folder.path() + "/notbundle", {1, 2, 3, 4, 5, 6});
  EXPECT_NE(RunTool("scramble " + folder.path() + "/notbundle " + folder.path() + "/out"), 0);
  EXPECT_NE(RunTool("scramble " + folder.path() + "/absent " + folder.path() + "/out"), 0);
}

}  // namespace
}  // namespace VardelEngine
