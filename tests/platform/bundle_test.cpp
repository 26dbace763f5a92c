// Content bundles written with the bundle tool's writer and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bundle/bundle_manifest.h"
#include "bundle/bundle_writer.h"
#include "platform/bundle/asset_bundle.h"
#include "platform/bundle/data_asset.h"
#include "platform/bundle/resources.h"
#include "platform/bundle/text_asset.h"
#include "platform/media/audio_clip.h"
#include "platform/media/texture2d.h"
#include "platform/objects/application.h"
#include "platform/objects/template.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

// Read fills this record through VisitFields, which ties the JSON key to the member. The struct's
// name matches the record type that SampleBundle stores with its data asset.
struct ConfigRecord {
  int level = 0;
  template <class V>
  void VisitFields(V& v) {
    v("level", level);
  }
};

// A 1x1 PNG.
const std::vector<std::uint8_t> kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Builds a bundle in memory with six assets of different kinds. Tests compare the names in this
// order and count six assets, so an addition here changes them too. The last argument depends on
// the kind: the encoding for an audio clip, the record type for data.
std::vector<std::uint8_t> SampleBundle() {
  bundle::BundleWriter writer("ui");
  writer.AddDependency("common");
  writer.AddAsset(AssetKind::Template, "panel", std::string_view(R"({"name":"Panel","children":[{"name":"Title"}]})"));
  writer.AddAsset(AssetKind::Texture, "bg", kPng);
  writer.AddAsset(AssetKind::Text, "notes", std::string_view("\xE4\xB8\xAD text"));
  writer.AddAsset(AssetKind::Bytes, "blob", std::vector<std::uint8_t>{0, 1, 2, 255});
  writer.AddAsset(AssetKind::AudioClip, "click", std::vector<std::uint8_t>{'I', 'D', '3'}, "mp3");
  writer.AddAsset(AssetKind::Data, "config", std::string_view(R"({"level":3})"), "ConfigRecord");
  return writer.Build();
}

TEST(AssetBundle, EveryAssetKindRoundTrips) {
  // The bundle is built and read back in memory, so no file is involved.
  auto bundle = AssetBundle::LoadFromMemory(SampleBundle());
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->name(), "ui");
  EXPECT_EQ(bundle->dependencies(), std::vector<std::string>{"common"});
  EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"panel", "bg", "notes", "blob", "click", "config"}));

  EXPECT_TRUE(bundle->LoadAsset<Template>("panel"));
  auto texture = bundle->LoadAsset<Texture2D>("bg");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 1);
  EXPECT_EQ(texture->name(), "bg");
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("notes")->text(), "\xE4\xB8\xAD text");
  // Text and Bytes assets both load as a TextAsset. The 0 and the 255 show that the bytes are
  // neither cut at a zero nor converted as text.
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("blob")->bytes(), (std::vector<std::uint8_t>{0, 1, 2, 255}));
  auto clip = bundle->LoadAsset<AudioClip>("click");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "click");
  // The encoding is the string given to the writer. Three bytes are no playable clip, so loading
  // keeps the encoded data as it is and does not decode it.
  EXPECT_EQ(clip->encoding(), "mp3");
  EXPECT_EQ(clip->data().size(), 3u);
  auto data = bundle->LoadAsset<DataAsset>("config");
  ASSERT_TRUE(data);
  // The record type and the raw JSON stay readable without the C++ type; Read then parses the JSON
  // into a record.
  EXPECT_EQ(data->recordType(), "ConfigRecord");
  EXPECT_EQ(data->json(), R"({"level":3})");
  ConfigRecord record;
  ASSERT_TRUE(data->Read(record));
  EXPECT_EQ(record.level, 3);

  // Compares the pointers, so both calls must return the same object and not two equal ones.
  EXPECT_EQ(bundle->LoadAsset("bg"), bundle->LoadAsset("bg")) << "an asset decodes once";
  EXPECT_FALSE(bundle->LoadAsset("nothing"));
  EXPECT_EQ(bundle->LoadAllAssets().size(), 6u);
}

TEST(AssetBundle, UnloadKeepsLoadedAssets) {
  auto bundle = AssetBundle::LoadFromMemory(SampleBundle());
  auto texture = bundle->LoadAsset<Texture2D>("bg");
  // After this the bundle object is still valid to call, but it gives null for assets, lists no
  // names and is no longer found by name. The texture was loaded before and lives on through its
  // own pointer.
  bundle->Unload(false);
  EXPECT_TRUE(bundle->isUnloaded());
  EXPECT_FALSE(bundle->LoadAsset("notes"));
  EXPECT_TRUE(bundle->GetAllAssetNames().empty());
  EXPECT_FALSE(AssetBundle::FindLoaded("ui"));
  ASSERT_TRUE(texture);
  // One pixel of four bytes, so the image was already decoded when the bundle was unloaded.
  EXPECT_EQ(texture->pixels().size(), 4u);
}

TEST(AssetBundle, OpensFromFileAndAsynchronously) {
  test_support::TempFolder folder;
  bundle::BundleWriter writer("ui");
  writer.AddAsset(AssetKind::Text, "notes", std::string_view("hi"));
  std::string error;
  ASSERT_TRUE(writer.WriteFile(folder.path() + "/ui.vbundle", &error)) << error;

  auto fromFile = AssetBundle::LoadFromFile(folder.path() + "/ui.vbundle", &error);
  ASSERT_TRUE(fromFile) << error;
  // An open bundle is looked up by the name stored in it, not by its path.
  EXPECT_EQ(AssetBundle::FindLoaded("ui"), fromFile);

  // Opens a second copy while the first is still open. The result is read only once isDone() is
  // true.
  auto open = AssetBundle::LoadFromFileAsync(folder.path() + "/ui.vbundle");
  while (!open->isDone()) std::this_thread::yield();
  ASSERT_TRUE(open->assetBundle());
  auto load = open->assetBundle()->LoadAllAssetsAsync();
  while (!load->isDone()) std::this_thread::yield();
  ASSERT_EQ(load->allAssets().size(), 1u);
  // asset() returns the base type, so the cast is needed to reach the text. With a single asset in
  // the bundle it can only be notes.
  EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(load->asset())->text(), "hi");

  test_support::ScopedLogCapture log;
  // A file that cannot be opened gives a null bundle and fills error with the reason.
  EXPECT_FALSE(AssetBundle::LoadFromFile(folder.path() + "/none.vbundle", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(AssetBundle, TruncatedOrCorruptBundlesAreRejected) {
  test_support::ScopedLogCapture log;
  const auto good = SampleBundle();
  std::vector<std::vector<std::uint8_t>> cases;
  // Prefixes from nothing at all up to one byte short of the whole, so a cut must be noticed at
  // the very start as well as at the very end.
  for (std::size_t length :
       {std::size_t{0}, std::size_t{4}, std::size_t{5}, std::size_t{15}, std::size_t{40}, good.size() - 1}) {
    cases.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
  }
  auto flipped = good;
  // One changed bit in the middle keeps the length right, so only a check of the content can
  // notice it.
  flipped[flipped.size() / 2] ^= 0x40;
  cases.push_back(flipped);
  auto wrongSignature = good;
  wrongSignature[0] = 'X';
  cases.push_back(wrongSignature);
  for (const auto& bytes : cases) {
    std::string error;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(bytes, &error)) << bytes.size();
    // Each refusal has to give a reason too. The string is new for each case, so a message from an
    // earlier one cannot pass for it.
    EXPECT_FALSE(error.empty());
  }
}

// Assets whose bytes do not decode as their kind give null and an error line;
// the bundle's other assets stay loadable.
TEST(AssetBundle, AssetsThatDoNotDecodeGiveNull) {
  // The template's Text component refers to the asset loop, which is this template itself. Loading
  // it must end in null instead of following the reference forever.
  const std::string selfReference = R"({"components": [{"type": "Text", "fields": {"bg": {"$asset": "loop"}}}]})";
  // The million brackets are there for the depth: a parser that recursed once per bracket could
  // run out of stack. Each name is also the text looked for in the log.
  const struct {
    AssetKind kind;
    const char* name;
    std::string bytes;
  } cases[] = {
      {AssetKind::Texture, "garbage_image", "\x89PNG\r\n\x1a\n but no more"},
      {AssetKind::Data, "not_json", "{level: 3"},
      {AssetKind::Data, "deep_data", std::string(1'000'000, '[')},
      {AssetKind::Template, "deep_template", std::string(1'000'000, '{')},
      {AssetKind::Template, "loop", selfReference},
  };
  bundle::BundleWriter writer("broken");
  // The writer takes these bytes without decoding them, so the fault shows only when the asset is
  // loaded.
  for (const auto& c : cases) ASSERT_TRUE(writer.AddAsset(c.kind, c.name, std::string_view(c.bytes)));
  writer.AddAsset(AssetKind::Text, "fine", std::string_view("ok"));
  auto bundle = AssetBundle::LoadFromMemory(writer.Build());
  ASSERT_TRUE(bundle);
  for (const auto& c : cases) {
    // A new capture for each case, so that a line logged for another asset does not count.
    test_support::ScopedLogCapture log;
    EXPECT_FALSE(bundle->LoadAsset(c.name)) << c.name;
    EXPECT_TRUE(log.Contains(c.name)) << c.name;
  }
  EXPECT_TRUE(bundle->LoadAsset<TextAsset>("fine"));
}

TEST(AssetBundle, DependenciesAreFoundByNameAndOpenedFromAFolder) {
  test_support::TempFolder folder;
  bundle::BundleWriter common("common");
  // The file is called common, without an extension, because LoadDependencies looks in the folder
  // for the dependency's plain name.
  common.AddAsset(AssetKind::Texture, "shared_bg", kPng);
  std::string error;
  ASSERT_TRUE(common.WriteFile(folder.path() + "/common", &error));

  bundle::BundleWriter ui("panels");
  ui.AddDependency("common");
  ui.AddAsset(AssetKind::Template, "panel", std::string_view(R"({"name":"Panel","components":[]})"));
  auto panels = AssetBundle::LoadFromMemory(ui.Build());
  ASSERT_TRUE(panels);
  // The result has one entry per dependency. Holding it keeps common open, which lets the second
  // call below return the same bundle instead of opening the file again.
  auto dependencies = panels->LoadDependencies(folder.path());
  ASSERT_EQ(dependencies.size(), 1u);
  ASSERT_TRUE(dependencies[0]);
  EXPECT_EQ(AssetBundle::FindLoaded("common"), dependencies[0]);
  EXPECT_EQ(panels->LoadDependencies(folder.path())[0], dependencies[0]) << "an open dependency is reused";

  bundle::BundleWriter escaping("escaping");
  escaping.AddDependency("../common");
  test_support::ScopedLogCapture log;
  auto bad = AssetBundle::LoadFromMemory(escaping.Build());
  // The bundle itself opens, and the refused dependency keeps its place in the result as a null
  // entry, so index 0 can be read.
  EXPECT_FALSE(bad->LoadDependencies(folder.path() + "/sub")[0]) << "a dependency name may not leave the folder";
}

TEST(AssetBundle, TwoOpenCopiesOfOneBundleAreFoundUntilBothAreUnloaded) {
  const auto bytes = SampleBundle();
  auto older = AssetBundle::LoadFromMemory(bytes);
  auto newer = AssetBundle::LoadFromMemory(bytes);
  // Of several open copies the newest is found. Once it is unloaded the search falls back to the
  // older one, although newer still points to its object.
  EXPECT_EQ(AssetBundle::FindLoaded("ui"), newer);
  newer->Unload(false);
  EXPECT_EQ(AssetBundle::FindLoaded("ui"), older);
  auto third = AssetBundle::LoadFromMemory(bytes);
  // Unloading removes just this copy from the search, so the third, opened later under the same
  // name, is still found.
  older->Unload(false);
  EXPECT_EQ(AssetBundle::FindLoaded("ui"), third);
  // Dropping the last pointer without calling Unload also ends the search, so the lookup by name
  // must not keep a bundle alive.
  third.reset();
  EXPECT_EQ(AssetBundle::FindLoaded("ui"), nullptr);
}

// Refused are a name already used, an empty one and one of 2000 characters. AddAsset reports this
// by returning false, and the writer stays usable after it.
TEST(AssetBundle, WriterRefusesNamesItCouldNotReadBack) {
  bundle::BundleWriter writer("x");
  EXPECT_TRUE(writer.AddAsset(AssetKind::Text, "a", std::string_view("1")));
  EXPECT_FALSE(writer.AddAsset(AssetKind::Text, "a", std::string_view("2")));
  EXPECT_FALSE(writer.AddAsset(AssetKind::Text, "", std::string_view("3")));
  EXPECT_FALSE(writer.AddAsset(AssetKind::Text, std::string(2000, 'n'), std::string_view("4")));
}

TEST(BundleManifest, BuildsFromAFolderAndRefusesPathsOutsideIt) {
  test_support::TempFolder folder;
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before the manifest is read.
  std::ofstream(folder.path() + "/notes.txt") << "hello";
  std::ofstream(folder.path() + "/click.ogg") << "OggS";
  std::ofstream(folder.path() + "/bundle.manifest") << "name sounds  # the bundle\n"
                                                       "text notes.txt notes\n"
                                                       "audio click.ogg\n";
  std::string name, error;
  // The name is read in a pass of its own because the writer needs it when constructed;
  // BuildFromManifest then goes through the same file for the assets.
  ASSERT_TRUE(bundle::ReadManifestName(folder.path() + "/bundle.manifest", &name, &error));
  EXPECT_EQ(name, "sounds");
  bundle::BundleWriter writer(name);
  ASSERT_TRUE(bundle::BuildFromManifest(folder.path(), folder.path() + "/bundle.manifest", &writer, &error)) << error;
  auto bundle = AssetBundle::LoadFromMemory(writer.Build());
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("notes")->text(), "hello");
  // The audio line gives no asset name, so the path serves as one, extension included. The
  // encoding comes from that extension.
  EXPECT_EQ(bundle->LoadAsset<AudioClip>("click.ogg")->encoding(), "ogg");

  // A path that climbs out of the folder, an absolute path, and a kind that is not known even
  // though its file exists.
  for (const char* line : {"text ../outside.txt", "text /etc/hostname", "sprite notes.txt"}) {
    std::ofstream(folder.path() + "/bad.manifest") << line << "\n";
    bundle::BundleWriter other("x");
    EXPECT_FALSE(bundle::BuildFromManifest(folder.path(), folder.path() + "/bad.manifest", &other, &error)) << line;
  }
}

TEST(Resources, LoadsBuiltinAssetsFromTheApplicationBundle) {
  test_support::TempFolder folder;
  const ApplicationConfig saved = Application::config();
  ApplicationConfig config = saved;
  config.dataPath = folder.path();
  // The path of the builtin bundle depends on the application configuration, so the folder has to
  // be set before the bundle is written and loaded.
  Application::Configure(config);
  bundle::BundleWriter writer("builtin");
  writer.AddAsset(AssetKind::Template, "tippanel", std::string_view(R"({"name":"tippanel"})"));
  writer.AddAsset(AssetKind::Template, "DownloadPackagePanel", std::string_view(R"({"name":"DownloadPackagePanel"})"));
  std::string error;
  ASSERT_TRUE(writer.WriteFile(Resources::BuiltinBundlePath(), &error));

  EXPECT_TRUE(Resources::Load<Template>("tippanel"));
  EXPECT_TRUE(Resources::Load<Template>("DownloadPackagePanel"));
  test_support::ScopedLogCapture log;
  // An unknown name gives null and a log line that contains the name.
  EXPECT_FALSE(Resources::Load("nothing"));
  EXPECT_TRUE(log.Contains("nothing"));
  // Lets go of the builtin bundle before the old configuration returns and the folder is removed,
  // so later loads do not get this test's assets.
  Resources::UnloadAll();
  Application::Configure(saved);
}

}  // namespace
}  // namespace platform
