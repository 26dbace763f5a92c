/*
 * Puts one component on a persistent root object and lets its routine drive the whole demo. The
 * lifecycle methods log as they are called, Start launches the routine, and the routine steps
 * through several kinds of wait before it stores a run count and quits with code 0.
 */
#include "demo_scene.h"

#include <fmt/format.h>

#include "platform/application.h"
#include "platform/console_log.h"
#include "platform/game_object.h"
#include "platform/player_prefs.h"
#include "platform/time.h"

namespace vardel::demo {
namespace {

using platform::Debug;

// Logs 3, 2, 1 for from = 3, about 0.05 s apart; zero or less finishes without a line.
platform::Routine Countdown(int from) {
  for (int i = from; i > 0; --i) {
    Debug::Log(fmt::format("demo: countdown {} at frame {}", i, platform::Time::frameCount()));
    co_yield platform::WaitForSecondsRealtime{0.05f};
  }
}

class DemoBoot : public platform::Component {
 public:
  void Awake() override { Debug::Log("demo: Awake"); }
  void OnEnable() override { Debug::Log("demo: OnEnable"); }
  void Start() override {
    Debug::Log(fmt::format("demo: Start on {} ({}), data folder {}", gameObject()->name(),
                           platform::RuntimePlatformName(platform::Application::platform()),
                           platform::Application::persistentDataPath()));
    StartRoutine(Run());
  }
  void Update() override { ++updates_; }
  void OnDisable() override { Debug::Log("demo: OnDisable"); }
  void OnDestroy() override { Debug::Log("demo: OnDestroy"); }

 private:
  platform::Routine Run() {
    co_yield nullptr;
    Debug::Log("demo: routine resumed on the next frame");
    // Yielding a routine holds Run until that routine has finished.
    co_yield Countdown(3);
    Debug::Log("demo: nested countdown finished");
    co_yield platform::WaitForSeconds{0.1f};
    const int runs = platform::PlayerPrefs::GetInt("demo_runs") + 1;
    platform::PlayerPrefs::SetInt("demo_runs", runs);
    // Saved before Quit, so the count does not depend on what shutdown writes.
    platform::PlayerPrefs::Save();
    Debug::Log(fmt::format("demo: run {} stored, {} updates so far", runs, updates_));
    platform::Application::Quit(0);
  }

  int updates_ = 0;
};

}  // namespace

void BuildScene() {
  auto* root = platform::GameObject::New("DemoRoot");
  platform::DontDestroyOnLoad(root);
  root->AddComponent<DemoBoot>();
}

}  // namespace vardel::demo
