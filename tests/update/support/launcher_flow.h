// A player set up the way the boot sets it up for the update flow, shared by
// the update fixtures and the reliability sessions: the application's folders
// and version, a hand-driven clock, the paths the boot's settings component
// computes at start, and on demand the launcher canvas for the dialogs and
// the boot's finish counted. Everything it set is put back when it goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "loader/game_settings.h"
#include "loader/loader.h"
#include "platform/bundle/resources.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/objects/template.h"
#include "platform/objects/time.h"
#include "platform/objects/transform.h"
#include "platform/ui/text.h"
#include "support/saved_settings.h"
#include "ui/launcher_hooks.h"
#include "ui/launcher_resources.h"
#include "ui/main_comm_tip_data.h"
#include "update/assets_manager.h"
#include "update/game_http_manager.h"

namespace update_test {

// `data` and `package` end in '/'; the loader's cache goes below `data`.
inline void SetBootPaths(const std::string& data, const std::string& package) {
  GameSettings::PLATFORM_PATH = "and/";
  GameSettings::APP_PATH_D = data;
  GameSettings::STREAM_PATH_D = package;
  GameSettings::STREAM_PLATFORM_PATH_D = package + "and/";
  GameSettings::STREAM_PLATFORM_PATH = GameSettings::STREAM_PLATFORM_PATH_D;
  GameSettings::ASSET_CACHE_NAME_D = "cache/";
  VardelEngine::Loader::Instance().Init(data + "cache/", false);
}

// One player at a time per process; main thread only.
class LauncherPlayer {
 public:
  LauncherPlayer() : saved_(platform::Application::config()) {}
  ~LauncherPlayer() {
    player_.reset();
    platform::Resources::UnloadAll();
    VardelEngine::GameHttpManager::SetDemoBuild(false);
    platform::Application::Configure(saved_);
  }
  LauncherPlayer(const LauncherPlayer&) = delete;
  LauncherPlayer& operator=(const LauncherPlayer&) = delete;

  // The application as the player sees it: the folders, and the built-in
  // resources and version where set.
  void ConfigureApp() {
    platform::ApplicationConfig app = saved_;
    app.platform = platform_;
    if (!resources_.empty()) app.dataPath = resources_;
    if (!version_.empty()) app.version = version_;
    app.persistentDataPath = data_.substr(0, data_.size() - 1);
    app.streamingAssetsPath = package_.substr(0, package_.size() - 1);
    platform::Application::Configure(app);
  }
  // A new player on the folders; the running one is destroyed first, without
  // the quit notification.
  void StartPlayer(platform::RuntimePlatform platform = platform::RuntimePlatform::LinuxPlayer) {
    player_.reset();
    platform_ = platform;
    ConfigureApp();
    player_ = std::make_unique<platform::Player>(&clock_);
    SetBootPaths(data_, package_);
  }
  // Destroys the player without the quit notification, as a kill would.
  void KillPlayer() { player_.reset(); }

  // Puts up the launcher canvas, where the update flow opens its dialogs.
  void OpenLauncherCanvas() {
    canvas_ = VardelEngine::LauncherResources::LoadTemplate("LauncherUI")->Instantiate(nullptr);
    VardelEngine::LauncherHooks::Of()->launcherCanvas = [this] { return canvas_->transform(); };
  }
  // Counts the boot's finish (the hand-over) in finishes().
  void CountFinishes() {
    VardelEngine::GameHttpManager::Hooks()->updateFinish = [this] { ++finishes_; };
  }

  // The open dialogs, oldest first; none without a canvas.
  std::vector<VardelEngine::MainCommTipData*> Dialogs() const {
    std::vector<VardelEngine::MainCommTipData*> found;
    if (!canvas_) return found;
    platform::Transform* root = canvas_->transform();
    for (int i = 0; i < root->childCount(); ++i) {
      if (auto* dialog = root->GetChild(i)->gameObject()->GetComponent<VardelEngine::MainCommTipData>()) {
        found.push_back(dialog);
      }
    }
    return found;
  }
  static std::string Title(VardelEngine::MainCommTipData* dialog) { return dialog->title_lbl->text(); }
  // The plain message text of a dialog.
  static std::string Message(VardelEngine::MainCommTipData* dialog) { return dialog->content_lbl->PlainText(); }
  int finishes() const { return finishes_; }

  platform::ManualClock& clock() { return clock_; }
  VardelEngine::AssetsManager& assets() { return *VardelEngine::AssetsManager::_instance(); }
  VardelEngine::GameHttpManager& http() { return *VardelEngine::GameHttpManager::_instance(); }

 protected:
  test_support::SavedSettings settings_;  // first: restored after everything else
  platform::ApplicationConfig saved_;
  std::string data_;       // the data folder, ending in '/'
  std::string package_;    // the streaming-assets folder, ending in '/'
  std::string resources_;  // the launcher's built-in resources; empty keeps the application's
  std::string version_;    // empty keeps the application's
  platform::RuntimePlatform platform_ = platform::RuntimePlatform::LinuxPlayer;
  platform::ManualClock clock_;
  std::unique_ptr<platform::Player> player_;
  platform::GameObject* canvas_ = nullptr;
  int finishes_ = 0;
};

}  // namespace update_test
