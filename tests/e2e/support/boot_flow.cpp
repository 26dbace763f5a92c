/*
 * Builds the sample game's content with the pipeline command and runs the boot scene in-process
 * against a local development server. Trees() builds and signs the content folders on first use;
 * the fixture's constructor then points the application settings, the channel addresses and the
 * image key at them. A test calls StartBoot, pumps frames through RunUntil and reads the result
 * from the log, the open dialog and the server's counters. Much of this state is static to the
 * process, so the destructor ends the player and server before putting the application settings
 * back.
 */
#include "e2e/support/boot_flow.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "boot/boot_scene.h"
#include "boot/desktop_channel.h"
#include "boot/load_dll.h"
#include "boot/module_image_check.h"
#include "bridge/channel_agent.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "platform/bundle/resources.h"
#include "platform/objects/game_object.h"
#include "platform/objects/transform.h"
#include "platform/ui/text.h"
#include "support/run_frames.h"
#include "ui/launcher_hooks.h"
#include "ui/main_comm_tip_data.h"
#include "ui/main_tip_manager.h"
#include "update/game_http_manager.h"
#include "update/game_http_reported_manager.h"

namespace e2e_test {
namespace {

// The first line the command prints.
std::string OutputOf(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    ::pclose(pipe);
  }
  // Output without a newline is returned whole, since the search then gives npos. A command that
  // could not be started gives an empty string.
  return text.substr(0, text.find('\n'));
}

// The public key comes back only from the call that creates the key file. A later call with the
// same file signs with it but returns an empty string, so the caller has to keep the first result.
std::string BuildTrees(const std::string& root, const std::string& key, const std::string& server,
                       const std::string& package, const std::string& flags = "") {
  const std::string pipeline = VARDEL_CONTENT_PIPELINE;
  const std::string publicKey = std::filesystem::exists(key) ? std::string() : OutputOf(pipeline + " keygen " + key);
  std::string command = pipeline + " build --content " + VARDEL_SAMPLE_GAME_CONTENT + " --version " + kServerVersion +
                        " --package-version " + kPackageVersion + " --server-out " + server + " --signing-key " + key;
  if (!package.empty()) command += " --package-out " + package;
  command += flags;
  // A non-fatal check, because a fatal one cannot be used in a function that returns a value. The
  // failing command line is printed, and its output is in pipeline.log until the next build
  // overwrites it.
  EXPECT_EQ(Shell(command + " >" + root + "/pipeline.log 2>&1"), 0) << command;
  return publicKey;
}

}  // namespace

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // A command ended by a signal, or one that could not be run, has no exit status and gives -1,
  // which no check against 0 accepts.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string InitReply(const std::string& extraSwitches, const std::string& extraVersionInfo) {
  // The ${...} names stay in the text as placeholders. The extras are spliced in behind a comma
  // added here, so they are passed without one: "update_package":true makes the switch list
  // {"update_assets":true,"update_package":true}.
  return R"({"param_list":{"update_url":"${CONTENT_URL}","update_url2":"${CONTENT_URL2}",)"
         R"("report_url":"${REPORT_URL}","switch_list":{"update_assets":true)" +
         (extraSwitches.empty() ? "" : "," + extraSwitches) + R"(}},"version_info":{"assets_info":{"version":")" +
         kServerVersion + "\"}" + (extraVersionInfo.empty() ? "" : "," + extraVersionInfo) + "}}";
}

const SampleTrees& Trees() {
  // Declared before the trees so that it exists when they are built. Being static, it keeps the
  // folder until the process ends, for all tests to share.
  static test_support::TempFolder folder("e2e-trees");
  static const SampleTrees trees = [] {
    SampleTrees built;
    built.root = folder.path();
    built.server = built.root + "/server";
    built.package = built.root + "/package";
    built.otherServer = built.root + "/other-server";
    built.publicKey = BuildTrees(built.root, built.root + "/signing.pem", built.server, built.package);
    BuildTrees(built.root, built.root + "/other.pem", built.otherServer, "");
    // Its list signed with the right key, so that the images meet their own check.
    const std::string list = built.otherServer + "/unpackServer.json";
    // Runs after the build, which signed this tree with the other key. Left like that, the list
    // itself would be refused and no image would be reached.
    EXPECT_EQ(Shell(std::string(VARDEL_CONTENT_PIPELINE) + " sign-list " + list + " " + kServerVersion + " " +
                    built.root + "/signing.pem >" + built.root + "/sign-list.log 2>&1"),
              0);
    built.demoPackage = built.root + "/demo-package";
    // Reuses the key made above, so the demonstration package matches the same public key; the
    // empty string returned here is dropped on purpose.
    BuildTrees(built.root, built.root + "/signing.pem", built.root + "/demo-server", built.demoPackage, " --demo");
    return built;
  }();
  return trees;
}

BootFlowTest::BootFlowTest() : saved_(platform::Application::config()) {
  const SampleTrees& trees = Trees();
  EXPECT_EQ(trees.publicKey.size(), 64u) << "the pipeline's keygen failed";
  data_ = temp_.path() + "/data";
  std::filesystem::create_directories(data_);
  // Starts from the saved settings, so that fields not named below keep their values.
  platform::ApplicationConfig app = saved_;
  app.platform = platform::RuntimePlatform::LinuxPlayer;
  app.dataPath = VARDEL_RESOURCES_DIR;
  app.persistentDataPath = data_;
  app.streamingAssetsPath = trees.package;
  platform::Application::Configure(app);
  server_ = std::make_unique<dev_server::DevServer>(
      dev_server::DevServerOptions{.contentRoot = trees.server, .initReply = InitReply()});
  // What the player's --init-url, --report-url and --signing-public-key set.
  DesktopChannel::initUrl = server_->InitUrl() + ",e2e.test";
  DesktopChannel::reportUrl = server_->ReportUrl();
  ModuleImageCheck::PublicKeyHex = trees.publicKey;
}

BootFlowTest::~BootFlowTest() {
  // The player goes first, while the server it may still be talking to and the settings it reads
  // are in place.
  player_.reset();
  server_.reset();
  platform::Resources::UnloadAll();
  VardelEngine::GameHttpManager::SetDemoBuild(false);
  platform::Application::Configure(saved_);
}

void BootFlowTest::StartBoot() {
  // At most one player exists at a time. A second call therefore acts as a restart on the same
  // data folder, as if the first process had been killed.
  StopPlayer();
  player_ = std::make_unique<platform::Player>();
  boot_ = BuildBootScene();
  ASSERT_TRUE(boot_) << "no boot scene";
}

void BootFlowTest::StopPlayer() {
  player_.reset();
  // The boot object belonged to the player's scene, so the pointer would dangle from here on.
  boot_ = nullptr;
  // A new process chooses the init domain again.
  config::configDomainName.clear();
}

bool BootFlowTest::RunUntil(const std::function<bool()>& done, double seconds) {
  // Needs a running player: StartBoot has to come first, and the pointer is not checked.
  return test_support::RunFramesUntil(*player_, done, seconds);
}

bool BootFlowTest::RunUntilGameDone(double seconds) {
  // The quit request alone is not enough, because the quit button of a dialog raises it too. The
  // log line shows that the game itself reached its end.
  return RunUntil([this] { return player_->quitRequested(); }, seconds) && Logged("SampleGame: done");
}

VardelEngine::MainCommTipData* BootFlowTest::Dialog() const {
  if (!LoadDll::_instance) return nullptr;
  platform::Transform* canvas = LoadDll::_instance->UpdateLaucherUICanvas.get();
  VardelEngine::MainCommTipData* newest = nullptr;
  for (int i = 0; canvas && i < canvas->childCount(); ++i) {
    platform::GameObject* child = canvas->GetChild(i)->gameObject();
    auto* dialog = child->GetComponent<VardelEngine::MainCommTipData>();
    // Later children overwrite earlier ones, so the last active dialog wins; a closed one that is
    // merely inactive is passed over.
    if (dialog && child->activeInHierarchy()) newest = dialog;
  }
  return newest;
}

std::string BootFlowTest::Title(VardelEngine::MainCommTipData* dialog) { return dialog->title_lbl->text(); }
std::string BootFlowTest::Message(VardelEngine::MainCommTipData* dialog) { return dialog->content_lbl->PlainText(); }

int BootFlowTest::ContentFilesServed() const {
  int files = 0;
  for (const dev_server::ContentServer* endpoint : {&server_->content(), &server_->content2()}) {
    for (const std::string& path : endpoint->Order()) {
      // Counts requests, not distinct paths: a file fetched twice counts twice. A start that
      // fetched the list, its signature and two bundles gives 2.
      if (path != "/unpackServer.json" && path != "/unpackServer.json.sig" && path != "/version.txt") ++files;
    }
  }
  return files;
}

}  // namespace e2e_test
