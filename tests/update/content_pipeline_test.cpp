// The content pipeline's trees read back through the update service's own
// readers and the loader's payload checks.
#include "content_pipeline/content_pipeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_pipeline/module_signing.h"
#include "loader/build_settings.h"
#include "loader/content_signature.h"
#include "loader/payload_checks.h"
#include "loader/xxtea.h"
#include "platform/bundle/bundle_format.h"
#include "support/temp_folder.h"
#include "update/game_http_manager.h"
#include "update/manifest_format.h"
#include "util/file_helper.h"

namespace {

using VardelEngine::GameHttpManager;

// Binary mode keeps the bytes exactly as stored, which the size and MD5 checks below rely on. A
// file that cannot be opened comes back as an empty string rather than as an error, so a missing
// output shows up in the caller's next check.
std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ContentPipelineTest, TreesParseBackThroughTheReaders) {
  test_support::TempFolder temp("pipeline-test");
  std::string error;
  ASSERT_TRUE(content_pipeline::WriteSampleContent(temp.path() + "/content", &error)) << error;
  content_pipeline::Options options;
  options.contentFolder = temp.path() + "/content";
  options.version = "1.0.0.2026122407";
  options.serverOut = temp.path() + "/server";
  options.packageOut = temp.path() + "/package";
  // Prefixes choose by the start of the record path. Of the sample's six files just
  // ab/ui/common.assetbundle begins with ab/ui/, hence the single package record expected further
  // down.
  options.packagePrefixes = {"ab/ui/"};
  options.onDemandPrefixes = {"data/"};
  options.background = temp.path() + "/background.jpg";
  // The temporary stream closes at the end of this statement, so the picture is on disk before
  // Build reads it. The space after \xD8 is needed: a hex escape takes in every hex digit that
  // follows, and the b, a and c of "background" would join it.
  std::ofstream(options.background, std::ios::binary) << "\xFF\xD8 background";
  std::vector<VardelEngine::UnpackAssetsData> records;
  ASSERT_TRUE(content_pipeline::Build(options, &records, &error)) << error;

  auto server = GameHttpManager::ParseAssetsUpdateFileJson(Read(options.serverOut + "/unpackServer.json"));
  ASSERT_TRUE(server.has_value());
  // Build hands back its records as well as writing them, and the parsed list must hold as many,
  // so a record lost in writing or refused in reading shows here.
  EXPECT_EQ(server->Count(), records.size());
  std::vector<std::string> paths;
  server->ForEach([&](const VardelEngine::ManifestEntry& e) {
    paths.emplace_back(e.p);
    const std::string bytes = Read(options.serverOut + "/" + std::string(e.p));
    // Hash and size describe the file as it lies in the server tree, after scrambling or
    // encryption, because the same bytes are decoded further down. Hashing the plain content
    // instead would fail here.
    EXPECT_EQ(VardelEngine::FileHelper::GetMD5HashHex(bytes), e.m) << e.p;
    EXPECT_EQ(static_cast<std::size_t>(e.s), bytes.size()) << e.p;
    // rfind with position 0 matches at the very start or not at all, so it is a prefix test:
    // data/vdm/map1.bytes must carry 0, ab/hero.assetbundle 1.
    EXPECT_EQ(e.f, e.p.rfind("data/", 0) == 0 ? 0 : 1) << e.p;
    // A copy that can be changed, since the descramble works in place and the parse after it reads
    // the same buffer.
    std::vector<std::uint8_t> payload(bytes.begin(), bytes.end());
    if (e.p.ends_with(".assetbundle")) {
      // Scrambled, and the loader's descramble gives a bundle back.
      EXPECT_FALSE(VardelEngine::PayloadChecks::IsByteStartWith(payload, platform::bundle_format::kSignature));
      // A failed ASSERT inside this lambda returns from the lambda alone: the rest of this record
      // is skipped, and ForEach still goes on to the next one.
      ASSERT_TRUE(VardelEngine::PayloadChecks::DecryptDataNoAlloc(payload));
      platform::bundle_format::Layout layout;
      EXPECT_TRUE(platform::bundle_format::ParseBundle(payload.data(), payload.size(), &layout, &error)) << error;
    }
    if (e.p.ends_with(".dll")) {
      // Modules are encrypted with the game module key instead of being scrambled like bundles, so
      // they need their own way back to the sample text.
      const auto plain = VardelEngine::Xxtea::Decrypt(payload, VardelEngine::BuildSettings::kGameModuleKey);
      ASSERT_TRUE(plain.has_value());
      EXPECT_EQ(std::string(plain->begin(), plain->end()), "sample module image");
    }
  });
  // Comparing whole vectors pins the order of the walk too, here sorted by path, and catches any
  // extra file.
  EXPECT_EQ(paths,
            (std::vector<std::string>{"ab/game.dll", "ab/hero.assetbundle", "ab/ui/common.assetbundle",
                                      "data/vdm/map1.bytes", "json/jsondb.assetbundle", "patch/patch_p1.lua.txt"}));
  EXPECT_EQ(Read(options.serverOut + "/version.txt"), options.version);

  auto package = GameHttpManager::ParseAssetsUpdateFileJson(Read(options.packageOut + "/and/unpack.json"));
  ASSERT_TRUE(package.has_value());
  ASSERT_EQ(package->Count(), 1u);
  EXPECT_NE(package->Find("ab/ui/common.assetbundle"), nullptr);
  // The package carries the same processed bytes as the server, so one hash fits a file from
  // either tree.
  EXPECT_EQ(Read(options.packageOut + "/and/ab/ui/common.assetbundle"),
            Read(options.serverOut + "/ab/ui/common.assetbundle"));
  EXPECT_FALSE(std::filesystem::exists(options.packageOut + "/and/ab/hero.assetbundle"));

  auto channel =
      GameHttpManager::ParseChannelAssetsUpdateFileJson(Read(options.packageOut + "/channelassets/assetsconfig.json"));
  ASSERT_TRUE(channel.has_value());
  EXPECT_EQ(channel->size(), 4u);
  // The background is copied byte for byte under a fixed name, whatever the source file was
  // called.
  EXPECT_EQ(Read(options.packageOut + "/channelassets/update.jpg"), Read(options.background));
  auto texts = GameHttpManager::ParsePreLoadConfigFileJson(
      Read(options.packageOut + "/channelassets/pre_load_configuration.json"));
  ASSERT_TRUE(texts.has_value());
  // Just the presence of each key is checked, so the wording of a text can change freely while a
  // dropped or renamed key fails with its name.
  for (const char* key : {"Network_Error",
                          "Failed_To_Get_Server_List",
                          "Server_List_Data_Format_Error",
                          "Title_Tip",
                          "Retry",
                          "Resource_File_Update_Failed",
                          "assetsURL",
                          "Version_Update",
                          "Download",
                          "DownloadPanel_Title",
                          "Download_Game",
                          "NotWifi_Tips",
                          "Cancel",
                          "Sure",
                          "Download_Res",
                          "Check_Local_Res_Ing",
                          "Comparing_File_Lists",
                          "Now_Loading_Res",
                          "File_To_Update",
                          "Need_download_Res",
                          "Download_Fail",
                          "Download_Res_Fail",
                          "Get_Version_Info",
                          "CommonTips_C_T_D_11302",
                          "Config_Error",
                          "Download_Pause",
                          "Download_Continue",
                          "Download_Install",
                          "DownloadPanel_Progress",
                          "Download_Packge_Failed",
                          "Download_Failed_Left",
                          "Download_Failed_Right"}) {
    EXPECT_TRUE(texts->contains(key)) << key;
  }
}

TEST(ContentPipelineTest, MissingInputsAreClearErrors) {
  test_support::TempFolder temp("pipeline-test");
  content_pipeline::Options options;
  options.contentFolder = temp.path() + "/none";
  options.version = "1";
  options.serverOut = temp.path() + "/server";
  std::string error;
  // Passing null for the records is allowed when the caller does not want them; success and the
  // error text are reported all the same.
  EXPECT_FALSE(content_pipeline::Build(options, nullptr, &error));
  EXPECT_NE(error.find("no content folder"), std::string::npos);
  options.version.clear();
  EXPECT_FALSE(content_pipeline::Build(options, nullptr, &error));

  // From here content and version are in order, which leaves the absent background as the one bad
  // input and ties the "cannot read" message to it.
  ASSERT_TRUE(content_pipeline::WriteSampleContent(temp.path() + "/content", &error)) << error;
  options.contentFolder = temp.path() + "/content";
  options.version = "1";
  options.packageOut = temp.path() + "/package";
  options.background = temp.path() + "/no-such.jpg";
  EXPECT_FALSE(content_pipeline::Build(options, nullptr, &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// The list's signature verifies with the key's public half and names the
// built version; without a key there is none.
TEST(ContentPipelineTest, ASigningKeySignsTheListWithItsVersion) {
  namespace ContentSignature = VardelEngine::ContentSignature;
  test_support::TempFolder temp("pipeline-test");
  std::string error;
  ASSERT_TRUE(content_pipeline::WriteSampleContent(temp.path() + "/content", &error)) << error;
  content_pipeline::Options options;
  options.contentFolder = temp.path() + "/content";
  options.serverOut = temp.path() + "/server";
  options.version = "1.0.7";
  ASSERT_TRUE(content_pipeline::Build(options, nullptr, &error)) << error;
  // This first build runs before a signing key is set, so the folder must hold a list and no
  // signature beside it.
  EXPECT_FALSE(std::filesystem::exists(options.serverOut + "/unpackServer.json.sig"));

  options.signingKey = temp.path() + "/signing.pem";
  // The private key goes to the file Build signs with, and the public half straight into the
  // global that Verify checks against, so the two match.
  ASSERT_TRUE(content_pipeline::WriteSigningKey(options.signingKey, &ContentSignature::publicKeyHex, &error)) << error;
  // Both rounds build into the same folder, so the second must replace the first round's
  // signature: a stale one would still say rollback false.
  for (const bool rollback : {false, true}) {
    options.rollback = rollback;
    ASSERT_TRUE(content_pipeline::Build(options, nullptr, &error)) << error;
    const std::string list = Read(options.serverOut + "/unpackServer.json");
    const std::string signature = Read(options.serverOut + "/unpackServer.json.sig");
    ContentSignature::Statement statement;
    EXPECT_EQ(ContentSignature::Verify(signature, list, "the list", &statement), "");
    EXPECT_EQ(statement.version, "1.0.7");
    EXPECT_EQ(statement.rollback, rollback);
    // The signature covers the list's exact bytes, and one added newline is enough to break it.
    EXPECT_EQ(ContentSignature::Verify(signature, list + "\n", "the list", &statement),
              "the signature does not match the list");
  }
  // The public key is shared by the whole process, so it is emptied once the last Verify is done,
  // lest later tests run with it.
  ContentSignature::publicKeyHex.clear();

  // The signing key is still set, so the one-line rule applies. Let through, the text after the
  // newline could pass for a rollback entry of the signed statement.
  options.version = "1\nrollback 1";
  EXPECT_FALSE(content_pipeline::Build(options, nullptr, &error));
  EXPECT_EQ(error, "a signed version must stand on one line");
}

}  // namespace
