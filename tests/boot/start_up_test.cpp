// The boot scene's whole start-up against the development server on
// 127.0.0.1: the local phase, the init query, the content version and its
// update list, the downloads and the hand-over to a module built here. Each
// start ends in the game or in a dialog, never on the loading screen alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "boot/boot_scene.h"
#include "boot/desktop_channel.h"
#include "boot/load_dll.h"
#include "boot/module_image_check.h"
#include "boot/support/boot_probe.h"
#include "bridge/channel_agent.h"
#include "bundle/bundle_writer.h"
#include "content_pipeline/module_signing.h"
#include "dev_server/dev_server.h"
#include "loader/build_settings.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "loader/xxtea.h"
#include "platform/bundle/resources.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "support/log_capture.h"
#include "support/run_frames.h"
#include "support/saved_settings.h"
#include "support/temp_folder.h"
#include "ui/launcher_hooks.h"
#include "ui/main_comm_tip_data.h"
#include "ui/main_tip_manager.h"
#include "update/game_http_manager.h"
#include "update/game_http_reported_manager.h"
#include "update/manifest_format.h"
#include "util/file_helper.h"

namespace {

using boot_test::Bytes;

constexpr const char* kServerVersion = "1.0.0.20261201";
constexpr const char* kOlderVersion = "1.0.0.20261101";
constexpr const char* kModule = "basegamell.assetbundle";
constexpr const char* kRunning = "BootProbe: the root template is running";

using boot_test::Encrypted;
using boot_test::ProbeModule;
using boot_test::RootBundle;

void Write(const std::string& path, const Bytes& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void Write(const std::string& path, const std::string& text) { Write(path, Bytes(text.begin(), text.end())); }

// One content file: where it is and whether the update list names it.
struct File {
  std::string name;
  Bytes bytes;
  bool listed = true;      // in the update list
  bool onServer = true;    // in the content tree
  bool inPackage = false;  // shipped in the package, at the listed fingerprint
  std::int32_t f = 1;
};

class StartUpTest : public ::testing::Test {
 protected:
  StartUpTest() : saved_(platform::Application::config()) {
    platform::ApplicationConfig app = saved_;
    app.platform = platform::RuntimePlatform::LinuxPlayer;
    app.dataPath = VARDEL_RESOURCES_DIR;
    app.persistentDataPath = data_;
    app.streamingAssetsPath = package_;
    platform::Application::Configure(app);
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(tree_);
    server_ = std::make_unique<dev_server::DevServer>(dev_server::DevServerOptions{
        .contentRoot = tree_,
        .initReply = R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
                     R"("report_url":"${REPORT_URL}","switch_list":{"update_assets":true}},)"
                     R"("version_info":{"assets_info":{"version":")" +
                     std::string(kServerVersion) + "\"}}}"});
    DesktopChannel::initUrl = server_->InitUrl() + ",boot.test";
    DesktopChannel::reportUrl = server_->ReportUrl();
  }
  ~StartUpTest() override {
    player_.reset();
    server_.reset();
    platform::Resources::UnloadAll();
    platform::Application::Configure(saved_);
  }

  // The server tree (update list and files) and the package (its manifest,
  // files and content version `packageVersion`).
  void Lay(const std::vector<File>& files, const std::string& packageVersion) {
    VardelEngine::ManifestMap list;
    VardelEngine::ManifestMap shipped;
    for (const File& file : files) {
      const std::string p = "ab/" + file.name;
      const VardelEngine::UnpackAssetsData record{
          file.name, VardelEngine::FileHelper::GetMD5HashHex(std::string(file.bytes.begin(), file.bytes.end())),
          p,         "",
          file.f,    static_cast<std::int32_t>(file.bytes.size())};
      if (file.listed) list.Set(record);
      if (file.onServer) Write(tree_ + p, file.bytes);
      if (file.inPackage) {
        shipped.Set(record);
        Write(package_ + "and/" + p, file.bytes);
      }
    }
    const std::string listText = VardelEngine::WriteManifest(list);
    Write(tree_ + "unpackServer.json", listText);
    // With a key set the list must be signed too, or it never reaches the images.
    if (!ModuleImageCheck::PublicKeyHex.empty()) {
      std::string signature;
      std::string error;
      EXPECT_TRUE(content_pipeline::SignWithVersion(listText, {kServerVersion, false}, temp_.path() + "/signing.pem",
                                                    &signature, &error))
          << error;
      Write(tree_ + "unpackServer.json.sig", signature);
    }
    Write(package_ + "and/unpack.json", VardelEngine::WriteManifest(shipped));
    Write(package_ + "and/version.txt", packageVersion);
  }

  // Runs the boot scene until the game runs or a dialog is open.
  bool Start() {
    player_ = std::make_unique<platform::Player>(&clock_);
    if (!BuildBootScene()) return false;
    return test_support::RunFramesUntil(
        *player_, [this] { return Running() || Dialog(); }, 30);
  }
  bool Running() const { return log_->Contains(kRunning); }

  // The newest open dialog, or null.
  static VardelEngine::MainCommTipData* Dialog() {
    if (!LoadDll::_instance) return nullptr;
    platform::Transform* canvas = LoadDll::_instance->UpdateLaucherUICanvas.get();
    VardelEngine::MainCommTipData* newest = nullptr;
    for (int i = 0; canvas && i < canvas->childCount(); ++i) {
      platform::GameObject* child = canvas->GetChild(i)->gameObject();
      auto* dialog = child->GetComponent<VardelEngine::MainCommTipData>();
      if (dialog && child->activeInHierarchy()) newest = dialog;
    }
    return newest;
  }
  // The refused-image dialog offers to fetch again (left) or to quit (right).
  static bool IsRefusedImageDialog(VardelEngine::MainCommTipData* dialog) {
    return dialog && dialog->mMainTipParam && dialog->mMainTipParam->LCallBack && dialog->mMainTipParam->RCallBack;
  }

  test_support::SavedSettings settings_;  // first: restored after everything else
  test_support::TempFolder temp_{"start-up"};
  const std::string data_ = temp_.path() + "/data/";
  const std::string package_ = temp_.path() + "/package/";
  const std::string tree_ = temp_.path() + "/tree/";
  platform::ApplicationConfig saved_;
  platform::ManualClock clock_;
  std::unique_ptr<dev_server::DevServer> server_;
  std::unique_ptr<platform::Player> player_;
  std::unique_ptr<test_support::ScopedLogCapture> log_ = std::make_unique<test_support::ScopedLogCapture>();
};

// A new install whose package holds the server's content version has no
// stored update list: the list is fetched at once, nothing needs fetching,
// and the game starts from the package's copies.
TEST_F(StartUpTest, AFreshInstallAtTheServersVersionFetchesTheListAndStartsTheGame) {
  Lay({{kModule, Encrypted(ProbeModule()), true, true, true},
       {"projectroot.assetbundle", RootBundle(), true, true, true}},
      kServerVersion);
  ASSERT_TRUE(Start()) << "the start-up waits";
  EXPECT_TRUE(Running());
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(server_->content().Hits("/unpackServer.json"), 1);
  EXPECT_EQ(server_->content().Hits("/ab/basegamell.assetbundle"), 0);
  EXPECT_TRUE(std::filesystem::exists(data_ + "unpackServer.json"));
}

// A module image that cannot be had opens the refused-image dialog naming
// the file in the log; once the server has it, fetching again starts the game.
TEST_F(StartUpTest, AModuleImageMissingEverywhereOpensTheRefusedImageDialog) {
  const struct {
    const char* name;
    bool listed;
    const char* line;
  } cases[] = {
      {"on no server", true, "image basegamell.assetbundle not loaded: ab/basegamell.assetbundle could not be loaded"},
      {"in no list", false,
       "image basegamell.assetbundle not loaded: ab/basegamell.assetbundle is not in the update list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player_.reset();
    log_.reset();
    log_ = std::make_unique<test_support::ScopedLogCapture>();
    std::filesystem::remove_all(data_);
    std::filesystem::remove_all(tree_);
    std::filesystem::remove_all(package_);
    // Fetched on first use (f 0): the update itself does not look for it.
    Lay({{kModule, Encrypted(ProbeModule()), c.listed, false, false, 0}, {"projectroot.assetbundle", RootBundle()}},
        kOlderVersion);
    ASSERT_TRUE(Start()) << "the start-up waits";
    EXPECT_FALSE(Running());
    EXPECT_TRUE(IsRefusedImageDialog(Dialog()));
    EXPECT_TRUE(log_->Contains(c.line));
    if (!c.listed) continue;
    Write(tree_ + "ab/" + kModule, Encrypted(ProbeModule()));
    Dialog()->LClick();
    EXPECT_TRUE(test_support::RunFramesUntil(
        *player_, [this] { return Running(); }, 30))
        << "fetching again did not start the game";
  }
}

// With a signing key set, an image whose signature is not in the update list
// is not loaded: the dialog opens and the log names the signature file.
TEST_F(StartUpTest, ASigningKeyWithoutTheImagesSignatureOpensTheRefusedImageDialog) {
  std::string error;
  ASSERT_TRUE(content_pipeline::WriteSigningKey(temp_.path() + "/signing.pem", &ModuleImageCheck::PublicKeyHex, &error))
      << error;
  Lay({{kModule, Encrypted(ProbeModule())}, {"projectroot.assetbundle", RootBundle()}}, kOlderVersion);
  ASSERT_TRUE(Start()) << "the start-up waits";
  EXPECT_FALSE(Running());
  EXPECT_TRUE(IsRefusedImageDialog(Dialog()));
  EXPECT_TRUE(
      log_->Contains("image basegamell.assetbundle not loaded: its signature ab/basegamell.assetbundle.sig is not in "
                     "the update list"));
  EXPECT_FALSE(log_->Contains("BootProbe: module loaded"));
}

}  // namespace
