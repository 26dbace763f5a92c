// Patches through a whole update against the development server: each case
// ends with the server's bytes in the cache and their true record, and a
// patch that cannot be used costs the file no download attempt.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "content_pipeline/patch_maker.h"
#include "support/log_capture.h"
#include "update/game_http_manager.h"
#include "update/support/flow_fixture.h"
#include "util/file_helper.h"

namespace update_test {
namespace {

using VardelEngine::FileHelper;

std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

enum class Base { InCache, InPackage, Gone, Changed };
enum class Served { Patch, Corrupt, Missing, WrongResult };

struct Case {
  const char* name;
  Base base;
  Served served;
  bool patchesOn;
  bool patched;  // the file came from the patch, not whole
};

class PatchUpdateTest : public FlowFixture, public ::testing::WithParamInterface<Case> {
 protected:
  ~PatchUpdateTest() override { VardelEngine::GameHttpManager::DownloadPatches = true; }
  std::string CacheFile(const std::string& p) const { return data_ + "cache/" + p; }
  int Hits(const std::string& path) { return server_->content().Hits(path) + server_->content2().Hits(path); }
};

TEST_P(PatchUpdateTest, TheFileEndsAsTheServerHasIt) {
  const Case& c = GetParam();
  VardelEngine::GameHttpManager::DownloadPatches = c.patchesOn;
  const std::string old = Noise(40000, 1);
  std::string fresh = old;
  fresh.replace(3000, 200, Noise(200, 2));
  const std::string oldMd5 = FileHelper::GetMD5HashHex(old);
  const std::string patchPath = "ab/a.bin." + oldMd5 + ".patch";
  std::string error;
  const std::vector<std::uint8_t> made = content_pipeline::MakePatch(old, fresh, &error);
  ASSERT_TRUE(error.empty()) << error;
  std::string patch(made.begin(), made.end());
  if (c.served == Served::WrongResult)
    patch = [&] {
      const std::vector<std::uint8_t> other = content_pipeline::MakePatch(old, Noise(40000, 3), &error);
      return std::string(other.begin(), other.end());
    }();
  if (c.served == Served::Corrupt) patch[patch.size() / 2] = static_cast<char>(patch[patch.size() / 2] ^ 0x5A);
  Content("ab/a.bin", fresh);
  if (c.served != Served::Missing) Content(patchPath, patch);
  // The listed fingerprint is the served patch's, so a corrupt one fails in the decoder.
  Content("unpackServer.json",
          R"([{"n":"a","m":")" + FileHelper::GetMD5HashHex(fresh) + R"(","p":"ab/a.bin","a":"","f":1,"s":)" +
              std::to_string(fresh.size()) + R"(,"patches":[{"b":")" + oldMd5 + R"(","p":")" + patchPath + R"(","s":)" +
              std::to_string(patch.size()) + R"(,"m":")" + FileHelper::GetMD5HashHex(patch) + R"("}]}])");
  switch (c.base) {
    case Base::InCache:
      Write(CacheFile("ab/a.bin"), old);
      assets().LocalUnpackAssetsDataDic.Set({"a", oldMd5, "ab/a.bin", "", 1, 40000});
      break;
    case Base::InPackage:
      Write(package_ + "and/ab/a.bin", old);
      assets().PackageAssetsDataDic.Set({"a", oldMd5, "ab/a.bin", "", 1, 40000});
      break;
    case Base::Gone:
      assets().LocalUnpackAssetsDataDic.Set({"a", oldMd5, "ab/a.bin", "", 1, 40000});
      break;
    case Base::Changed:
      Write(CacheFile("ab/a.bin"), Noise(40000, 4));
      assets().LocalUnpackAssetsDataDic.Set({"a", oldMd5, "ab/a.bin", "", 1, 40000});
      break;
  }
  server_->SetInitReply(R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
                        R"("switch_list":{"update_assets":true}},"version_info":{"assets_info":{"version":"2"}}})");
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1; }));

  EXPECT_EQ(Read(CacheFile("ab/a.bin")), fresh);
  const VardelEngine::ManifestEntry* record = assets().LocalUnpackAssetsDataDic.Find("ab/a.bin");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m, FileHelper::GetMD5HashHex(fresh));
  EXPECT_EQ(Hits("/ab/a.bin"), c.patched ? 0 : 1);
  EXPECT_EQ(log.Count("直接重新下载!"), 0u);
  EXPECT_EQ(log.Count("the whole file is fetched"), c.patched || Hits("/" + patchPath) == 0 ? 0u : 1u);
  EXPECT_TRUE(Dialogs().empty());
  // Progress counts the bytes fetched.
  const std::int64_t fetched = c.patched ? static_cast<std::int64_t>(patch.size()) : 40000;
  EXPECT_EQ(http().TotalUpdateSize, fetched);
  EXPECT_EQ(http().CurrentUpdateSize, fetched);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_)) {
    EXPECT_EQ(entry.path().filename().string().find(".vardel-tmp-"), std::string::npos) << entry.path();
  }
  if (c.base == Base::InPackage) {
    EXPECT_EQ(Read(package_ + "and/ab/a.bin"), old);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchUpdateTest,
                         ::testing::Values(Case{"GoodPatchOverTheCache", Base::InCache, Served::Patch, true, true},
                                           Case{"GoodPatchOverThePackage", Base::InPackage, Served::Patch, true, true},
                                           Case{"BaseNoLongerOnDisk", Base::Gone, Served::Patch, true, false},
                                           Case{"BaseChangedOnDisk", Base::Changed, Served::Patch, true, false},
                                           Case{"CorruptPatch", Base::InCache, Served::Corrupt, true, false},
                                           Case{"ServerWithoutThePatch", Base::InCache, Served::Missing, true, false},
                                           Case{"PatchMakesAnotherFile", Base::InCache, Served::WrongResult, true,
                                                false},
                                           Case{"PatchesSwitchedOff", Base::InCache, Served::Patch, false, false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace update_test
