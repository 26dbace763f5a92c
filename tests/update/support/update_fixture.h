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
#include "support/quiet_test_log.h"
#include "support/run_frames.h"
#include "support/temp_folder.h"
#include "update/support/launcher_flow.h"

namespace update_test {

class UpdateFixture : public ::testing::Test, public LauncherPlayer {
 protected:
  UpdateFixture() {
    data_ = temp_.path() + "/data/";
    package_ = temp_.path() + "/package/";
    std::filesystem::create_directories(data_);
    std::filesystem::create_directories(package_ + "and");
    StartPlayer();
  }
  // The player goes before the log and the folders below.
  ~UpdateFixture() override { KillPlayer(); }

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

  test_support::QuietTestLog quiet_;  // it outlives the player
  test_support::TempFolder temp_{"update-test"};
};

}  // namespace update_test
