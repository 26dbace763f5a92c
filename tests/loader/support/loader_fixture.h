// A running player with a fresh loader initialised on a temporary cache
// folder, plus helpers to pump frames and record callbacks.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loader/load_info.h"
#include "loader/loader.h"
#include "platform/http/http_client.h"
#include "platform/objects/player.h"
#include "support/content_server.h"
#include "support/run_frames.h"
#include "support/saved_settings.h"
#include "support/temp_folder.h"

namespace loader_test {

struct Call {
  std::any value;
  std::any param;
};

class LoaderFixture : public ::testing::Test {
 protected:
  LoaderFixture() : player_(&clock_) {
    cache_ = temp_.path() + "/cache";
    loader().Init(cache_, false);
  }

  VardelEngine::Loader& loader() { return VardelEngine::Loader::Instance(); }

  // Ticks frames until `done` holds (or 10 s of real time pass).
  bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
    return test_support::RunFramesUntil(player_, done, seconds);
  }
  void Frames(int count) { test_support::RunFrames(player_, count); }

  // A callback appending to `calls`.
  static VardelEngine::LoadCallback Recorder(std::vector<Call>& calls) {
    return VardelEngine::LoadCallback::Lambda([&calls](const std::any& value, const std::any& param) {
      calls.push_back(Call{value, param});
    });
  }

  std::shared_ptr<VardelEngine::LoadInfo> Request(const std::string& url, VardelEngine::WWWEnum type,
                                                  std::vector<Call>& calls, int category = 7) {
    auto info = std::make_shared<VardelEngine::LoadInfo>(url, type, category);
    info->Callback = Recorder(calls);
    return info;
  }

  // Before the player, so the player's connections close before the server stops.
  test_support::SavedSettings settings_;  // first: restored after everything else
  test_support::ContentServer server_;
  platform::ManualClock clock_;
  platform::Player player_;
  test_support::TempFolder temp_{"loader-test"};
  std::string cache_;
};

}  // namespace loader_test
