// The sample game through the real boot path, in a process that links
// libvardel.so as the player does: the pipeline's command line builds the
// sample game content (module built by the project) and signs its image, a
// loopback server
// serves the content tree, and the boot hands over to the module, which
// plays its part and asks the player to quit.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boot/boot_scene.h"
#include "boot/desktop_channel.h"
#include "boot/load_dll.h"
#include "boot/module_image_check.h"
#include "bridge/game_sdk_manager.h"
#include "loader/config.h"
#include "loader/loader.h"
#include "platform/application.h"
#include "platform/console_log.h"
#include "platform/http/http_client.h"
#include "platform/player.h"
#include "update/assets_manager.h"
#include "update/game_http_manager.h"
#include "update/manifest_format.h"

namespace {

namespace fs = std::filesystem;

int RunTool(const std::string& command) { return std::system((command + " >/dev/null").c_str()); }

// The first line the command prints.
std::string OutputOf(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    ::pclose(pipe);
  }
  return text.substr(0, text.find('\n'));
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SampleGameTest, TheBootHandsOverToTheSampleModuleFromThePipelinesOutput) {
  const fs::path root = fs::temp_directory_path() / ("sample-game-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // Signed images, checked by the boot against the key's public half.
  const std::string key = (root / "signing.pem").string();
  ModuleImageCheck::PublicKeyHex = OutputOf(std::string(VARDEL_CONTENT_PIPELINE) + " keygen " + key);
  ASSERT_EQ(ModuleImageCheck::PublicKeyHex.size(), 64u);
  ASSERT_EQ(RunTool(std::string(VARDEL_CONTENT_PIPELINE) + " build --content " + VARDEL_SAMPLE_GAME_CONTENT +
                    " --version 1.0.0.1 --server-out " + (root / "server").string() + " --package-out " +
                    (root / "package").string() + " --signing-key " + key),
            0);
  ASSERT_TRUE(fs::exists(root / "server/ab/basegamell.assetbundle.sig"));

  httplib::Server server;
  server.set_mount_point("/", (root / "server").string());
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&server] { server.listen_after_bind(); });
  // The init query fails on this server (no init endpoint); the test hands over by hand.
  DesktopChannel::initUrl = "http://127.0.0.1:" + std::to_string(port) + "/query.php,sample.test";
  DesktopChannel::reportUrl = "http://127.0.0.1:" + std::to_string(port) + "/report.php";

  std::mutex mutex;
  std::vector<std::string> lines;
  const auto token =
      platform::Debug::logMessageReceived.Add([&](const std::string& message, const std::string&, platform::LogType) {
        std::lock_guard lock(mutex);
        lines.push_back(message);
      });
  auto logged = [&](const std::string& fragment) {
    std::lock_guard lock(mutex);
    for (const auto& line : lines) {
      if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
  };

  const platform::ApplicationConfig saved = platform::Application::config();
  platform::ApplicationConfig app = saved;
  app.platform = platform::RuntimePlatform::LinuxPlayer;
  app.dataPath = VARDEL_RESOURCES_DIR;
  app.persistentDataPath = (root / "data").string();
  app.streamingAssetsPath = (root / "package").string();
  fs::create_directories(app.persistentDataPath);
  platform::Application::Configure(app);
  {
    platform::Player player;
    auto until = [&player](const std::function<bool()>& done) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        player.Tick();
        if (auto* client = platform::HttpClient::Current(); client && client->HasPendingWork())
          client->WaitForWork(0.002);
      }
      return done();
    };
    LoadDll* boot = BuildBootScene();
    ASSERT_TRUE(boot);
    ASSERT_TRUE(until([] { return GameSdkManager::_instance()->isCallInitialize(); }));
    // What the update flow leaves behind when the content is current.
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    config::assetsURL = base;
    VardelEngine::Loader::Instance().SetServerPath(base, base);
    auto manifest = VardelEngine::ParseAssetsUpdateFileJson(Read(root / "server/unpackServer.json"));
    ASSERT_TRUE(manifest);
    VardelEngine::AssetsManager::_instance()->AddServerUnpackAssetsDic(std::move(*manifest));
    VardelEngine::GameHttpManager::BootUpdateFinishHook();

    EXPECT_TRUE(until([&player] { return player.quitRequested(); })) << "the sample game did not finish";
    EXPECT_TRUE(logged("SampleGame: the game started"));
    EXPECT_TRUE(logged("SampleGame: texture 1x1"));
    EXPECT_TRUE(logged("SampleGame: text 你好，世界"));
    EXPECT_TRUE(logged("SampleGame: path found"));
    EXPECT_TRUE(logged("HideLoadingpanel-------------------------"));
    EXPECT_TRUE(logged("SampleGame: done"));
    EXPECT_FALSE(logged("load unverified"));
    EXPECT_EQ(boot->UICamera->clearFlags, platform::CameraClearFlags::Depth);
  }
  platform::Debug::logMessageReceived.Remove(token);
  platform::Application::Configure(saved);
  config::assetsURL.clear();
  ModuleImageCheck::PublicKeyHex.clear();
  DesktopChannel::initUrl.clear();
  DesktopChannel::reportUrl.clear();
  server.stop();
  thread.join();
  fs::remove_all(root);
}

}  // namespace
