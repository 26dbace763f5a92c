// The boot component's hand-over against a loopback content server: the
// images are XXTEA-encrypted files named by the update list, the module is a
// real shared library built by the project and the root template a real
// content bundle.
#include "boot/load_dll.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "boot/boot_scene.h"
#include "boot/desktop_channel.h"
#include "boot/module_image_check.h"
#include "boot/support/boot_probe.h"
#include "bridge/channel_agent.h"
#include "bridge/game_sdk_manager.h"
#include "bundle/bundle_writer.h"
#include "content_pipeline/content_pipeline.h"
#include "content_pipeline/module_signing.h"
#include "loader/build_settings.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/xxtea.h"
#include "platform/bundle/resources.h"
#include "platform/http/http_client.h"
#include "platform/module/metadata_registry.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "support/content_server.h"
#include "support/log_capture.h"
#include "support/run_frames.h"
#include "support/saved_settings.h"
#include "support/temp_folder.h"
#include "ui/launcher_hooks.h"
#include "ui/main_comm_tip_data.h"
#include "update/assets_manager.h"
#include "update/game_http_manager.h"
#include "update/game_http_reported_manager.h"
#include "update/manifest_format.h"
#include "util/file_helper.h"

namespace {

using boot_test::Bytes;

using boot_test::Encrypted;
using boot_test::ProbeModule;
using boot_test::RootBundle;

class LoadDllTest : public ::testing::Test {
 protected:
  LoadDllTest() {
    saved_ = platform::Application::config();
    platform::ApplicationConfig app = saved_;
    app.platform = platform::RuntimePlatform::LinuxPlayer;
    app.dataPath = VARDEL_RESOURCES_DIR;
    app.persistentDataPath = temp_.path() + "/data";
    app.streamingAssetsPath = temp_.path() + "/package";
    std::filesystem::create_directories(app.persistentDataPath);
    std::filesystem::create_directories(app.streamingAssetsPath + "/and");
    platform::Application::Configure(app);
    // The start-up's init query and reports go to this server, which has no
    // init endpoint: the query fails into its retry dialog, which these
    // tests leave open while they hand over by hand.
    const std::string base = server_.Base();
    DesktopChannel::initUrl = base + "/query.php,boot.test";
    DesktopChannel::reportUrl = base + "/report.php";
  }
  ~LoadDllTest() override {
    player_.reset();
    platform::Resources::UnloadAll();
    platform::Application::Configure(saved_);
  }

  // Serves `bytes` at "ab/<name>" and lists it in the update list.
  void Serve(const std::string& name, const Bytes& bytes, int delayMs = 0) {
    const std::string path = "/ab/" + name;
    if (delayMs > 0) {
      server_.Handle(path, [bytes, delayMs](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        response.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
      });
    } else {
      server_.Put(path, bytes);
    }
    const std::string text(bytes.begin(), bytes.end());
    manifest_.Set(VardelEngine::UnpackAssetsData{name, VardelEngine::FileHelper::GetMD5HashHex(text), "ab/" + name, "",
                                                 1, static_cast<std::int32_t>(bytes.size())});
  }

  // The boot scene, run to the end of the local phase, with the update list
  // of the served files as the server manifest.
  LoadDll* Boot() {
    player_.reset();
    player_ = std::make_unique<platform::Player>(&clock_);
    LoadDll* boot = BuildBootScene();
    if (!boot) return nullptr;
    player_->Tick();
    // The local phase ends by starting the channel SDK.
    if (!RunUntil([] { return GameSdkManager::_instance()->isCallInitialize(); })) return nullptr;
    Frames(3);
    // The requests' state lines show the issue order (the local phase resets the switch).
    platform::HttpClient::Defaults().debugLog = true;
    auto* assets = VardelEngine::AssetsManager::_instance();
    config::assetsURL = server_.Base() + "/";
    assets->AddServerUnpackAssetsDic(manifest_);
    return boot;
  }

  // The refused-image dialog, or null.
  static VardelEngine::MainCommTipData* RefusedDialog() {
    if (!LoadDll::_instance) return nullptr;
    platform::Transform* canvas = LoadDll::_instance->UpdateLaucherUICanvas.get();
    for (int i = 0; canvas && i < canvas->childCount(); ++i) {
      auto* dialog = canvas->GetChild(i)->gameObject()->GetComponent<VardelEngine::MainCommTipData>();
      if (dialog && dialog->mMainTipParam && dialog->mMainTipParam->RCallBack) return dialog;
    }
    return nullptr;
  }
  int RequestsOf(const std::string& path) { return server_.Hits("/" + path); }

  bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
    return test_support::RunFramesUntil(*player_, done, seconds);
  }
  void Frames(int count) { test_support::RunFrames(*player_, count); }
  // Paths asked for, without the leading '/', since the last Forget().
  std::vector<std::string> Requests() {
    const std::vector<std::string> order = server_.Order();
    std::vector<std::string> paths;
    for (std::size_t i = forgotten_; i < order.size(); ++i) paths.push_back(order[i].substr(1));
    return paths;
  }
  void Forget() { forgotten_ = server_.Order().size(); }
  // Positions of the first line holding each fragment, -1 when absent.
  static std::vector<int> Order(const test_support::ScopedLogCapture& log, const std::vector<std::string>& fragments) {
    const auto lines = log.Lines();
    std::vector<int> at;
    for (const auto& fragment : fragments) {
      int found = -1;
      for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].message.find(fragment) != std::string::npos) {
          found = i;
          break;
        }
      }
      at.push_back(found);
    }
    return at;
  }

  test_support::SavedSettings settings_;  // first: restored after everything else
  test_support::TempFolder temp_{"boot-test"};
  platform::ApplicationConfig saved_;
  platform::ManualClock clock_;
  std::unique_ptr<platform::Player> player_;
  test_support::ContentServer server_;
  std::size_t forgotten_ = 0;
  VardelEngine::ManifestMap manifest_;
};

// The four images are requested back to back; the module, answering first,
// loads at once; a supplement no list names is not asked for and logs no
// error, a failing one is logged with its code and the boot goes on to the
// root template.
TEST_F(LoadDllTest, HandsOverToTheModuleWhicheverImageArrivesFirst) {
  test_support::ScopedLogCapture log;
  Serve("mscorlibgamell.assetbundle", Encrypted(platform::EncodeSupplementImage("mscorlib", Bytes{1, 2, 3})), 300);
  Serve("System.Coregamell.assetbundle", Encrypted(platform::EncodeSupplementImage("Game.Extras", Bytes{4})), 300);
  Serve("basegamell.assetbundle", Encrypted(ProbeModule()));
  Serve("projectroot.assetbundle", RootBundle());
  LoadDll* boot = Boot();
  ASSERT_TRUE(boot);

  VardelEngine::GameHttpManager::Hooks()->updateFinish();
  ASSERT_TRUE(RunUntil([&log] {
    return log.Contains("BootProbe: the root template is running") && log.Count("LoadMetadataForAOTAssembly:") == 2;
  })) << "the hand-over did not finish";

  // Issue order, from the requests' first state lines.
  const auto issued = Order(log, {"ab/mscorlibgamell.assetbundle?", "ab/System.Coregamell.assetbundle?",
                                  "ab/basegamell.assetbundle?", "ab/projectroot.assetbundle?"});
  for (int at : issued) ASSERT_GE(at, 0);
  EXPECT_TRUE(std::is_sorted(issued.begin(), issued.end()));
  EXPECT_FALSE(log.Contains("LoadDllBytes--->null!"));  // Systemgamell is in no list
  EXPECT_FALSE(log.Contains("全世界找不到该资源"));
  EXPECT_EQ(RequestsOf("ab/Systemgamell.assetbundle"), 0);
  EXPECT_TRUE(log.Contains("LoadMetadataForAOTAssembly:mscorlibgamell.assetbundle. mode:SuperSet ret:OK"));
  EXPECT_TRUE(
      log.Contains("LoadMetadataForAOTAssembly:System.Coregamell.assetbundle. mode:SuperSet ret:LIBRARY_NOT_FOUND"));
  EXPECT_FALSE(log.Contains("Systemgamell.assetbundle. mode:"));
  const auto at = Order(log, {"BootProbe: module loaded", "LoadMetadataForAOTAssembly:"});
  EXPECT_LT(at[0], at[1]) << "the module waited for the supplements";

  // A second finish is absorbed: nothing is requested again.
  const std::size_t before = Requests().size();
  VardelEngine::GameHttpManager::Hooks()->updateFinish();
  Frames(5);
  EXPECT_EQ(Requests().size(), before);
  EXPECT_TRUE(log.Contains("LoadGameDll: the game modules are already loaded"));
}

// Images that do not decrypt or are not modules are refused with the typed
// loader's error line and a dialog, and nothing further is requested; its
// retry fetches the image from the content server again.
TEST_F(LoadDllTest, RefusesABadModuleImage) {
  const struct {
    const char* name;
    Bytes image;
    const char* line;
  } cases[] = {
      {"not a module", Encrypted(Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'e', 'l', 'f'}),
       "not a shared library image"},
      {"wrong key", VardelEngine::Xxtea::Encrypt(Bytes(64, 7), "another key 18 ch."), "cannot decrypt"},
      {"older interface", Encrypted(boot_test::ReadBytes(VARDEL_BOOT_OLD_INTERFACE_MODULE)),
       "built for module interface version 0, this player loads version 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScopedLogCapture log;
    Forget();
    Serve("basegamell.assetbundle", c.image);
    Serve("projectroot.assetbundle", RootBundle());
    ASSERT_TRUE(Boot());
    VardelEngine::GameHttpManager::Hooks()->updateFinish();
    ASSERT_TRUE(RunUntil([&log] { return log.Contains("!!! LoadDllBytesDone e.Message: "); }));
    Frames(5);
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_TRUE(log.Contains("image basegamell.assetbundle not loaded: "));
    for (const auto& request : Requests()) EXPECT_NE(request, "ab/projectroot.assetbundle");

    VardelEngine::MainCommTipData* dialog = RefusedDialog();
    ASSERT_TRUE(dialog) << "no dialog for the refused image";
    const int fetched = RequestsOf("ab/basegamell.assetbundle");
    Serve("basegamell.assetbundle", Encrypted(ProbeModule()));
    dialog->LClick();
    EXPECT_TRUE(RunUntil([&log] { return log.Contains("BootProbe: the root template is running"); }))
        << "the retry did not load the image";
    EXPECT_GT(RequestsOf("ab/basegamell.assetbundle"), fetched);
    EXPECT_FALSE(RefusedDialog());
  }
}

// Creation clears the UI camera with a solid colour; the SDK manager's hook
// shows the loading panel; hiding it lets the game's cameras show through.
TEST_F(LoadDllTest, ShowsAndHidesTheLoadingPanel) {
  test_support::ScopedLogCapture log;
  player_ = std::make_unique<platform::Player>(&clock_);
  LoadDll* boot = BuildBootScene();
  ASSERT_TRUE(boot);
  ASSERT_TRUE(boot->UICamera);
  ASSERT_TRUE(boot->updateLoadingPanel);
  EXPECT_EQ(LoadDll::_instance.get(), boot);
  EXPECT_EQ(boot->UICamera->clearFlags, platform::CameraClearFlags::SolidColor);
  EXPECT_FALSE(boot->updateLoadingPanel->activeSelf());
  EXPECT_EQ(VardelEngine::LauncherHooks::LauncherCanvas(), boot->UpdateLaucherUICanvas.get());
  EXPECT_TRUE(platform::GameObject::Find("Scheduler")) << "no scheduler to carry the SDK's notification";

  GameSdkManager::Hooks()->openLoadingPanel();
  EXPECT_TRUE(boot->updateLoadingPanel->activeSelf());
  EXPECT_TRUE(log.Contains("打开检测更新加载界面！"));
  EXPECT_TRUE(log.Contains("ShowLoadingpanel-------------------------"));

  boot->HideLoadingpanel();
  EXPECT_EQ(boot->UICamera->clearFlags, platform::CameraClearFlags::Depth);
  EXPECT_FALSE(boot->updateLoadingPanel->activeSelf());
  EXPECT_TRUE(log.Contains("HideLoadingpanel-------------------------"));
}

// With a signing key set, each image is loaded only after its detached
// signature from the pipeline's signing step matches it.
TEST_F(LoadDllTest, LoadsOnlyImagesWhoseSignatureMatches) {
  std::string error;
  const std::string key = temp_.path() + "/signing.pem";
  ASSERT_TRUE(content_pipeline::WriteSigningKey(key, &ModuleImageCheck::PublicKeyHex, &error)) << error;
  auto signature = [&](const Bytes& image) {
    std::string out;
    EXPECT_TRUE(content_pipeline::SignWithVersion({reinterpret_cast<const char*>(image.data()), image.size()},
                                                  {"1", false}, key, &out, &error))
        << error;
    return Bytes(out.begin(), out.end());
  };
  const Bytes supplement = platform::EncodeSupplementImage("System", Bytes{9});
  const Bytes module = {'a', 'n', 'y', ' ', 'm', 'o', 'd', 'u', 'l', 'e'};
  Serve("Systemgamell.assetbundle", Encrypted(supplement));
  Serve("Systemgamell.assetbundle.sig", signature(supplement));
  Serve("basegamell.assetbundle", Encrypted(module));
  Serve("basegamell.assetbundle.sig", signature(Bytes{'a', 'n', 'o', 't', 'h', 'e', 'r'}));
  Serve("projectroot.assetbundle", RootBundle());

  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Boot());
  VardelEngine::GameHttpManager::Hooks()->updateFinish();
  ASSERT_TRUE(RunUntil([&log] {
    return log.Contains("LoadMetadataForAOTAssembly:") && log.Contains("!!! LoadDllBytesDone e.Message: ");
  }));
  Frames(5);
  EXPECT_TRUE(log.Contains("LoadMetadataForAOTAssembly:Systemgamell.assetbundle. mode:SuperSet ret:OK"));
  EXPECT_TRUE(log.Contains("image basegamell.assetbundle not loaded: the signature does not match the image"));
  EXPECT_FALSE(log.Contains("load unverified"));
  for (const auto& request : Requests()) EXPECT_NE(request, "ab/projectroot.assetbundle");
}

// The pipeline signs the decrypted module images it encrypts and lists the
// signatures in the update list; the boot's check accepts them.
TEST(ModuleSigningTest, ThePipelineSignsModuleImagesTheBootAccepts) {
  const test_support::SavedSettings settings;
  test_support::TempFolder temp("module-signing");
  std::string error;
  const std::string key = temp.path() + "/signing.pem";
  std::string publicKey;
  ASSERT_TRUE(content_pipeline::WriteSigningKey(key, &publicKey, &error)) << error;
  ASSERT_TRUE(content_pipeline::WriteSampleContent(temp.path() + "/content", &error)) << error;
  content_pipeline::Options options;
  options.contentFolder = temp.path() + "/content";
  options.version = "1.0.0.1";
  options.serverOut = temp.path() + "/server";
  options.signingKey = key;
  std::vector<VardelEngine::UnpackAssetsData> records;
  ASSERT_TRUE(content_pipeline::Build(options, &records, &error)) << error;
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto& r) { return r.p == "ab/game.dll.sig"; }));

  auto read = [&](const std::string& path) {
    std::ifstream in(temp.path() + "/" + path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const auto image =
      VardelEngine::Xxtea::Decrypt(read("server/ab/game.dll"), VardelEngine::BuildSettings::kGameModuleKey);
  ASSERT_TRUE(image);
  ModuleImageCheck::PublicKeyHex = publicKey;
  EXPECT_EQ(ModuleImageCheck::Verify(*image, read("server/ab/game.dll.sig")), "");
  Bytes changed = *image;
  changed[0] ^= 1;
  EXPECT_EQ(ModuleImageCheck::Verify(changed, read("server/ab/game.dll.sig")),
            "the signature does not match the image");
  ModuleImageCheck::PublicKeyHex = "not hex";
  EXPECT_EQ(ModuleImageCheck::Verify(*image, read("server/ab/game.dll.sig")),
            "the signing key setting is not 64 hex digits");
  ModuleImageCheck::PublicKeyHex.clear();

  // Without a key the images load unverified, said once.
  test_support::ScopedLogCapture log;
  EXPECT_FALSE(ModuleImageCheck::Enabled());
  EXPECT_FALSE(ModuleImageCheck::Enabled());
  EXPECT_LE(log.Count("load unverified"), 1u);
}

// The signature covers the version it was built for: an image signed for
// an older version than the device holds is refused, unless it is a
// deliberate rollback.
TEST(ModuleSigningTest, AnImageSignedForAnOlderVersionIsRefusedUnlessARollback) {
  const test_support::SavedSettings settings;
  test_support::TempFolder temp("module-signing");
  std::string error;
  const std::string key = temp.path() + "/signing.pem";
  ASSERT_TRUE(content_pipeline::WriteSigningKey(key, &ModuleImageCheck::PublicKeyHex, &error)) << error;
  const std::string image = "any module";
  const Bytes imageBytes(image.begin(), image.end());
  const struct {
    const char* held;
    const char* signedFor;
    bool rollback;
    const char* why;
  } cases[] = {
      {"1.0.2", "1.0.2", false, ""},
      {"1.0.2", "1.0.3", false, ""},
      {"1.0.2", "1.0.1", false, "it is signed for version 1.0.1, older than the held 1.0.2"},
      {"1.0.2", "1.0.1", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " " + c.signedFor);
    std::string file;
    ASSERT_TRUE(content_pipeline::SignWithVersion(image, {c.signedFor, c.rollback}, key, &file, &error)) << error;
    config::assetsVersion = c.held;
    EXPECT_EQ(ModuleImageCheck::Verify(imageBytes, Bytes(file.begin(), file.end())), c.why);
  }
  // The bare signature of the image, without a statement, is no longer enough.
  Bytes bare;
  ASSERT_TRUE(content_pipeline::SignImage(imageBytes, key, &bare, &error)) << error;
  EXPECT_EQ(ModuleImageCheck::Verify(imageBytes, bare), "the signature file is too short");
}

}  // namespace
