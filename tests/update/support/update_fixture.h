// A player with the settings component on a temporary data folder and
// package folder, for tests of the update service's local side. The player
// can be killed (destroyed without the quit notification) and started again
// on the same folders.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "core/logger_helper.h"
#include "loader/config.h"
#include "loader/game_settings.h"
#include "platform/http/http_client.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "support/quiet_test_log.h"
#include "support/run_frames.h"
#include "support/saved_settings.h"
#include "support/temp_folder.h"
#include "update/assets_manager.h"
#include "update/game_http_manager.h"
#include "update/support/launcher_flow.h"

namespace update_test {

class UpdateFixture : public ::testing::Test {
 protected:
  UpdateFixture() {
    saved_ = platform::Application::config();
    data_ = temp_.path() + "/data/";
    package_ = temp_.path() + "/package/";
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(package_ + "and");
    StartPlayer();
  }
  ~UpdateFixture() override {
    player_.reset();
    VardelEngine::GameHttpManager::SetDemoBuild(false);
    platform::Application::Configure(saved_);
  }

  void StartPlayer(platform::RuntimePlatform platform = platform::RuntimePlatform::LinuxPlayer) {
    player_.reset();
    platform::ApplicationConfig app = saved_;
    app.platform = platform;
    app.persistentDataPath = temp_.path() + "/data";
    app.streamingAssetsPath = temp_.path() + "/package";
    platform::Application::Configure(app);
    player_ = std::make_unique<platform::Player>(&clock_);
    SetBootPaths(data_, package_);
  }
  // Destroys the player without the quit notification, as a kill would.
  void KillPlayer() { player_.reset(); }

  VardelEngine::AssetsManager& assets() { return *VardelEngine::AssetsManager::_instance(); }
  VardelEngine::GameHttpManager& http() { return *VardelEngine::GameHttpManager::_instance(); }

  // Runs the local phase to its callback; false when it never came.
  bool RunLocalPhase(int* calls = nullptr) {
    int count = 0;
    http().Init(platform::Delegate<void()>::Lambda([&count] { ++count; }));
    const bool done = RunUntil([&count] { return count > 0; });
    Frames(3);
    if (calls) *calls = count;
    return done;
  }

  bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
    return test_support::RunFramesUntil(*player_, done, seconds);
  }
  void Frames(int count) { test_support::RunFrames(*player_, count); }

  static void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  test_support::SavedSettings settings_;  // first: restored after everything else
  test_support::QuietTestLog quiet_;      // it outlives the player
  test_support::TempFolder temp_{"update-test"};
  platform::ApplicationConfig saved_;
  std::string data_;
  std::string package_;
  platform::ManualClock clock_;
  std::unique_ptr<platform::Player> player_;
};

}  // namespace update_test
