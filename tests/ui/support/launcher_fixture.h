// A running player on a hand-driven clock with the launcher's built-in
// resources, a loader on a temporary cache folder, the content pipeline's preload texts
// and the launcher canvas, plus helpers to drive frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "loader/launcher_data.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "platform/ui/draw_list.h"
#include "support/quiet_test_log.h"
#include "support/saved_settings.h"
#include "support/temp_folder.h"

namespace platform {
class GameObject;
class Text;
}  // namespace platform

namespace ui_test {

// Preload texts the tests read back: the content pipeline's.
extern const std::map<std::string, std::string> kTexts;
std::string T(const std::string& key);

class LauncherFixture : public ::testing::Test {
 protected:
  LauncherFixture();
  ~LauncherFixture() override;

  // One frame `seconds` after the last.
  void Frame(double seconds = 1.0 / 30);
  void Frames(int count, double seconds = 1.0 / 30);
  // Ticks frames (each `seconds` of clock time) until `done` holds or 10 s
  // of real time pass, waiting on the network in between.
  bool RunUntil(const std::function<bool()>& done, double seconds = 1.0 / 30);

  platform::GameObject* Instantiate(const std::string& templateName);
  platform::DrawList Draw();
  // The label at `path` below `root`.
  static platform::Text* Label(platform::GameObject* root, const std::string& path);

  test_support::SavedSettings settings_;  // first: restored after everything else
  test_support::QuietTestLog quiet_;      // it outlives the player
  test_support::TempFolder temp_{"ui-test"};
  platform::ManualClock clock_;
  platform::Player player_{&clock_};
  platform::ApplicationConfig saved_ = platform::Application::config();
  platform::GameObject* canvas_ = nullptr;
  // The player's progress switch, as the init reply would set it.
  bool& allowProgress_ = VardelEngine::LauncherData::Current()->progressAllowed;
};

}  // namespace ui_test
