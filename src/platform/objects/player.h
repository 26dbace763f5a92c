// The player: owns the scene, the clock and the frame loop.
//
//   platform::ManualClock clock;
//   platform::Player player(&clock);
//   auto* go = platform::GameObject::New("Boot");
//   go->AddComponent<Boot>();
//   player.Tick();          // one frame
//
// Tick() = advance time -> Start pending components -> Update -> step
// routines -> frame systems (HTTP/bundle completions) -> end-of-frame
// destroys. One player exists at a time; `Player::Current()` finds it. The
// player owns the process-wide services (player_service.h) and sets the
// process locale to the classic one when it is made.
//
// Thread-safety: main thread only, except Current(), FindService() and
// RequestQuit().
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/frame_system.h"
#include "platform/objects/player_service.h"
#include "platform/objects/routine_runner.h"
#include "platform/objects/scene.h"
#include "platform/objects/time.h"
#include "platform/system/export.h"

namespace platform {

struct VARDEL_API FrameTime {
  std::int64_t frameCount = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  double time = 0;
  float timeScale = 1;
};

class VARDEL_API Player {
 public:
  // `clock` must outlive the player; null means the steady system clock.
  explicit Player(const Clock* clock = nullptr, std::string sceneName = "Main");
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  static Player* Current();

  void Tick();
  // Runs frames until quit is requested; back to back while work is pending,
  // otherwise at `frameRate` frames per second. Returns the exit code.
  int Run(double frameRate = 30);
  void RequestQuit(int exitCode = 0);
  bool quitRequested() const { return quitRequested_.load(); }

  // Notifies every active component, as when the application is paused/resumed.
  void Pause(bool paused);
  // Sends OnApplicationQuit to every active component (once).
  void NotifyQuit();

  // Replaces the scene; objects marked "don't destroy on load" move over.
  void LoadScene(std::string name);
  Scene& scene() { return *scene_; }

  const Clock& clock() const { return *clock_; }
  const FrameTime& frameTime() const { return frameTime_; }
  double RealtimeSinceStartup() const { return clock_->Now() - startTime_; }
  void SetTimeScale(float scale) { frameTime_.timeScale = scale < 0 ? 0 : scale; }

  RoutineRunner& routines() { return routines_; }
  void AddFrameSystem(FrameSystem* system);
  void RemoveFrameSystem(FrameSystem* system);
  // Frame systems the player owns (a subsystem creates its own on first use):
  // stepped like the others and destroyed with the player, after its scene.
  FrameSystem* AdoptFrameSystem(std::unique_ptr<FrameSystem> system);
  template <class T>
  T* FindOwnedSystem() const {
    for (const auto& system : ownedSystems_) {
      if (auto* typed = dynamic_cast<T*>(system.get())) return typed;
    }
    return nullptr;
  }
  // The player's service of type T, made on first use (main thread).
  template <class T>
  T& Service() {
    if (T* existing = FindService<T>()) return *existing;
    T* made = new T();
    AdoptService(ServiceSlot<T>(), std::unique_ptr<PlayerService>(made));
    return *made;
  }
  // The service of type T if it was made, else null.
  template <class T>
  T* FindService() const {
    const std::size_t slot = ServiceSlot<T>();
    return slot < kServiceSlots ? static_cast<T*>(services_[slot].load(std::memory_order_acquire)) : nullptr;
  }
  // True while routines wait for the next frame or frame systems have work.
  bool HasPendingWork() const;

  // Engine internals used by GameObject and Component: the one place where a
  // component's Awake/OnEnable/OnDisable run and its start is queued.
  void RegisterComponent(Component* component);
  void SetComponentActive(Component* component, bool active);
  void QueueDestroy(Object* object);
  void DestroyNow(Object* object);

 private:
  void AdvanceTime();
  void RunStarts();
  void RunUpdates();
  void RunDestroys();
  void DestroyGameObject(GameObject* object);
  void DestroyComponent(Component* component);
  // OnDestroy (when it was awoken), then the end of its routines and Update slot.
  void RetireComponent(Component* component);

  void AdoptService(std::size_t slot, std::unique_ptr<PlayerService> service);

  static constexpr std::size_t kServiceSlots = 64;

  const Clock* clock_;
  std::unique_ptr<SteadyClock> ownClock_;
  double startTime_ = 0;
  double lastReal_ = 0;
  FrameTime frameTime_;
  std::unique_ptr<Scene> scene_;
  RoutineRunner routines_;
  std::vector<Ref<Component>> pendingStarts_;
  // Every component but transforms, in creation order. `runs` caches
  // "started, active and enabled" so the Update loop touches only this array
  // and the vtable.
  struct UpdateSlot {
    Component* component;
    bool runs;
  };
  void RefreshSlot(Component* component);
  void ReleaseSlot(Component* component);
  std::vector<UpdateSlot> updaters_;
  bool updatersDirty_ = false;
  std::vector<Ref<Object>> destroyQueue_;
  std::vector<FrameSystem*> systems_;
  std::vector<std::unique_ptr<FrameSystem>> ownedSystems_;
  // Indexed by ServiceSlot<T>(); read from any thread.
  std::array<std::atomic<PlayerService*>, kServiceSlots> services_{};
  std::vector<std::unique_ptr<PlayerService>> serviceOrder_;  // creation order
  // Destroyed objects are freed at the end of the frame, so a step may destroy
  // its own object and return safely.
  std::vector<std::shared_ptr<Object>> graveyard_;
  std::atomic<bool> quitRequested_{false};
  std::atomic<int> exitCode_{0};
  bool quitNotified_ = false;
};

}  // namespace platform
