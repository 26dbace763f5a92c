/*
 * Drives components through their lifecycle, one frame per Tick. Registration gives a component an
 * Update slot, and activation runs Awake and OnEnable and queues Start; RunStarts then marks the
 * slot as running, which RunUpdates reads. Destruction is split in two: callbacks and unlinking
 * happen first, while the memory waits in graveyard_, which Tick empties last. Flags on the
 * component are set before its callbacks run, so calls that come back into the player from a
 * callback find consistent state.
 */
#include "platform/objects/player.h"

#include <algorithm>
#include <chrono>
#include <locale>
#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "platform/files/atomic_file.h"
#include "platform/files/player_prefs.h"
#include "platform/objects/application.h"
#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"

namespace platform {
namespace {

// Read by worker threads that post to the player's services.
std::atomic<Player*> currentPlayer{nullptr};
std::atomic<std::size_t> serviceSlots{0};

// Runs one lifecycle callback and logs whatever it throws under the component's type and step
// name, so a failing component does not stop the others or the frame.
template <class Step>
void SafeStep(Component* component, const char* stepName, Step step) {
  try {
    step();
  } catch (const std::exception& e) {
    Debug::LogException(e.what(), component->TypeName() + "." + stepName);
  } catch (...) {
    Debug::LogException("unknown exception", component->TypeName() + "." + stepName);
  }
}

}  // namespace

std::size_t detail::NextServiceSlot() { return serviceSlots.fetch_add(1); }

Player::Player(const Clock* clock, std::string sceneName) : clock_(clock) {
  if (!clock_) {
    ownClock_ = std::make_unique<SteadyClock>();
    clock_ = ownClock_.get();
  }
  startTime_ = clock_->Now();
  // Real time is counted from startTime_, so the first Tick's delta covers the time since
  // construction.
  lastReal_ = 0;
  scene_ = std::make_unique<Scene>(std::move(sceneName));
  currentPlayer = this;
  Application::MarkMainThread();
  // Numbers are formatted with a point, as "en-US" does, whatever the
  // device's language; set here, before any component runs.
  std::locale::global(std::locale::classic());
  IgnoreFileSizeSignal();
}

// Objects go first, so their OnDisable and OnDestroy can still reach services and frame systems.
// Services and owned systems then go in reverse order of creation, and preferences are saved after
// all those callbacks have had a chance to change them.
Player::~Player() {
  auto objects = scene_->GetRootGameObjects();
  for (GameObject* root : objects) DestroyGameObject(root);
  graveyard_.clear();
  scene_.reset();
  while (!serviceOrder_.empty()) {
    for (auto& slot : services_) {
      // The slot is emptied before the service is deleted, so a lookup made from its destructor
      // gets null.
      if (slot.load() == serviceOrder_.back().get()) slot.store(nullptr);
    }
    serviceOrder_.pop_back();
  }
  while (!ownedSystems_.empty()) {
    RemoveFrameSystem(ownedSystems_.back().get());
    ownedSystems_.pop_back();
  }
  PlayerPrefs::Save();
  Player* self = this;
  // Clears the pointer only if it still names this player; a player made later keeps its place.
  currentPlayer.compare_exchange_strong(self, nullptr);
}

Player* Player::Current() { return currentPlayer.load(std::memory_order_acquire); }

void Player::AdoptService(std::size_t slot, std::unique_ptr<PlayerService> service) {
  if (slot >= kServiceSlots) throw std::logic_error("Player: more service types than slots");
  // The release store pairs with the acquire load in FindService: a thread that sees the pointer
  // also sees the constructed service.
  services_[slot].store(service.get(), std::memory_order_release);
  serviceOrder_.push_back(std::move(service));
}

// Splits the real time since the last frame into scaled and unscaled steps. With timeScale 0.5, a
// real step of 0.04 s gives unscaledDeltaTime 0.04 and deltaTime 0.02, and moves time on by 0.02.
void Player::AdvanceTime() {
  const double real = RealtimeSinceStartup();
  const double unscaled = real - lastReal_;
  lastReal_ = real;
  ++frameTime_.frameCount;
  routines_.BeginFrame(frameTime_.frameCount);
  frameTime_.unscaledDeltaTime = static_cast<float>(unscaled);
  frameTime_.deltaTime = static_cast<float>(unscaled * frameTime_.timeScale);
  frameTime_.time += unscaled * frameTime_.timeScale;
}

void Player::Tick() {
  VARDEL_MAIN_THREAD_ONLY();
  AdvanceTime();
  RunStarts();
  RunUpdates();
  routines_.Step(frameTime_.time, RealtimeSinceStartup());
  // The index and the fresh size() allow Step to append systems; an appended one is stepped in
  // this same frame.
  for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->Step();
  RunDestroys();
  graveyard_.clear();
}

void Player::RegisterComponent(Component* component) {
  // Only the exact Transform type goes without an Update slot; RefreshSlot and ReleaseSlot skip
  // components with a negative index.
  if (typeid(*component) != typeid(Transform)) {
    component->updaterIndex_ = static_cast<std::ptrdiff_t>(updaters_.size());
    updaters_.push_back({component, false});
  }
  // Under an inactive hierarchy even Awake waits until the component is first activated.
  if (component->gameObject()->activeInHierarchy()) SetComponentActive(component, true);
}

// Awake comes before the enabled check, so a disabled component on an active object is awoken but
// gets neither OnEnable nor a queued Start until it is enabled.
void Player::SetComponentActive(Component* component, bool active) {
  if (active) {
    if (!component->awoken_) {
      component->awoken_ = true;
      SafeStep(component, "Awake", [component] { component->Awake(); });
    }
    // Checked after Awake, which may itself have disabled, destroyed or already activated the
    // component.
    if (component->activeAndEnabled_ || component->IsDestroyed() || !component->enabled_ ||
        !component->gameObject()->activeInHierarchy()) {
      return;
    }
    component->activeAndEnabled_ = true;
    RefreshSlot(component);
    SafeStep(component, "OnEnable", [component] { component->OnEnable(); });
    // startQueued_ keeps a component that is toggled off and on before its first Start from being
    // queued twice.
    if (!component->started_ && !component->startQueued_) {
      component->startQueued_ = true;
      pendingStarts_.emplace_back(component);
    }
    return;
  }
  if (!component->activeAndEnabled_) return;
  // Cleared before OnDisable, so a nested deactivation returns at once. started_ is left alone:
  // enabling again resumes Update without a second Start.
  component->activeAndEnabled_ = false;
  RefreshSlot(component);
  component->StopAllRoutines();
  SafeStep(component, "OnDisable", [component] { component->OnDisable(); });
}

// Must follow each change to started_ or activeAndEnabled_, since RunUpdates trusts the cached
// flag and checks neither.
void Player::RefreshSlot(Component* component) {
  if (component->updaterIndex_ < 0) return;
  updaters_[static_cast<std::size_t>(component->updaterIndex_)].runs =
      component->started_ && component->activeAndEnabled_;
}

void Player::ReleaseSlot(Component* component) {
  if (component->updaterIndex_ < 0) return;
  // The slot is blanked, not erased, so the other components' indexes and a running Update loop
  // stay valid. RunDestroys closes the gaps.
  updaters_[static_cast<std::size_t>(component->updaterIndex_)] = {nullptr, false};
  component->updaterIndex_ = -1;
  updatersDirty_ = true;
}

// Repeats until the queue is empty, so components activated by another's Start are started in the
// same frame, ahead of the updates.
void Player::RunStarts() {
  while (!pendingStarts_.empty()) {
    // Taking the list out lets Start queue more components without disturbing this iteration.
    auto pending = std::move(pendingStarts_);
    pendingStarts_.clear();
    for (auto& ref : pending) {
      Component* component = ref.get();
      if (!component) continue;
      // Cleared even when the start is skipped; otherwise a component disabled while waiting could
      // not be queued again on its next activation.
      component->startQueued_ = false;
      if (component->started_ || !component->activeAndEnabled_) continue;
      // Set before the call, so a Start that throws is not retried and the component still gets
      // its Update this frame.
      component->started_ = true;
      RefreshSlot(component);
      SafeStep(component, "Start", [component] { component->Start(); });
    }
  }
}

void Player::RunUpdates() {
  // Components added during Update wait for the next frame.
  const std::size_t count = updaters_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The slot is read by index on each pass because Update may register components and make the
    // vector reallocate.
    if (!updaters_[i].runs) continue;
    Component* component = updaters_[i].component;
    try {
      component->Update();
    } catch (const std::exception& e) {
      Debug::LogException(e.what(), component->TypeName() + ".Update");
    } catch (...) {
      Debug::LogException("unknown exception", component->TypeName() + ".Update");
    }
  }
}

void Player::QueueDestroy(Object* object) {
  // An object asked to be destroyed several times in a frame is queued once.
  if (object->destroyed_ || object->destroyPending_) return;
  object->destroyPending_ = true;
  destroyQueue_.emplace_back(object);
}

// Repeats because OnDestroy may queue further objects; those go in the same frame. Entries already
// destroyed along with their game object read as null and are skipped.
void Player::RunDestroys() {
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : queue) {
      if (Object* object = ref.get()) DestroyNow(object);
    }
  }
  if (updatersDirty_) {
    // Closing the gaps moves later slots, so the indexes are rewritten: with A, empty, C, the
    // component C goes from index 2 to 1.
    std::erase_if(updaters_, [](const UpdateSlot& slot) { return slot.component == nullptr; });
    for (std::size_t i = 0; i < updaters_.size(); ++i) {
      updaters_[i].component->updaterIndex_ = static_cast<std::ptrdiff_t>(i);
    }
    updatersDirty_ = false;
  }
}

void Player::DestroyNow(Object* object) {
  if (object->destroyed_) return;
  if (auto* gameObject = dynamic_cast<GameObject*>(object)) {
    DestroyGameObject(gameObject);
  } else if (auto* component = dynamic_cast<Component*>(object)) {
    if (component == component->transform()) {
      Debug::LogError("Destroying the transform is not allowed; destroy the game object instead.");
      return;
    }
    DestroyComponent(component);
  }
}

// The component is marked destroyed only after OnDestroy, so a Ref to it still works inside that
// callback. Stopping routines afterwards also ends those that OnDestroy started.
void Player::RetireComponent(Component* component) {
  if (component->destroyed_) return;
  if (component->awoken_) SafeStep(component, "OnDestroy", [component] { component->OnDestroy(); });
  component->destroyed_ = true;
  component->StopAllRoutines();
  ReleaseSlot(component);
}

void Player::DestroyComponent(Component* component) {
  if (component->destroyed_) return;
  SetComponentActive(component, false);
  RetireComponent(component);
  auto& owned = component->gameObject()->components_;
  auto it = std::find_if(owned.begin(), owned.end(), [component](const auto& c) { return c.get() == component; });
  if (it != owned.end()) {
    // Ownership moves to the graveyard, so the component can destroy itself and still return into
    // live memory.
    graveyard_.push_back(std::move(*it));
    owned.erase(it);
  }
}

void Player::DestroyGameObject(GameObject* object) {
  if (object->destroyed_) return;
  // Marked first: a nested call returns at once, and handles to the object test null throughout
  // its teardown.
  object->destroyed_ = true;
  // A copy, since each destroyed child erases itself from this list.
  auto children = object->transform()->children();
  for (Transform* child : children) DestroyGameObject(child->gameObject());
  // Every component is disabled before the first OnDestroy, so none is torn down while a sibling
  // is still active. Indexing copes with callbacks that add components.
  for (std::size_t i = 0; i < object->components_.size(); ++i) {
    Component* component = object->components_[i].get();
    SetComponentActive(component, false);
  }
  for (std::size_t i = 0; i < object->components_.size(); ++i) RetireComponent(object->components_[i].get());
  if (Transform* parent = object->transform()->parent()) std::erase(parent->children_, object->transform());
  object->transform()->parent_ = nullptr;
  auto& objects = object->scene_->objects_;
  auto it = std::find_if(objects.begin(), objects.end(), [object](const auto& o) { return o.get() == object; });
  if (it != objects.end()) {
    graveyard_.push_back(std::move(*it));
    objects.erase(it);
  }
}

void Player::LoadScene(std::string name) {
  auto next = std::make_unique<Scene>(std::move(name));
  for (GameObject* root : scene_->GetRootGameObjects()) {
    // Only the root's flag counts; children stay or go with their root.
    if (!root->dontDestroyOnLoad_) DestroyGameObject(root);
  }
  for (auto& object : scene_->objects_) {
    // Survivors must point to the new scene before the old one is deleted below, because
    // DestroyGameObject finds the owning list through this pointer.
    object->scene_ = next.get();
    next->objects_.push_back(std::move(object));
  }
  scene_->objects_.clear();
  graveyard_.clear();
  scene_ = std::move(next);
}

void Player::Pause(bool paused) {
  for (const UpdateSlot& slot : updaters_) {
    Component* component = slot.component;
    // Slots released since the last RunDestroys are still in the array with a null component.
    if (component && component->activeAndEnabled_) {
      SafeStep(component, "OnApplicationPause", [component, paused] { component->OnApplicationPause(paused); });
    }
  }
}

void Player::NotifyQuit() {
  if (quitNotified_) return;
  quitNotified_ = true;
  for (const UpdateSlot& slot : updaters_) {
    Component* component = slot.component;
    if (component && component->activeAndEnabled_) {
      SafeStep(component, "OnApplicationQuit", [component] { component->OnApplicationQuit(); });
    }
  }
  // Saved after the callbacks, so preferences written in OnApplicationQuit are kept.
  PlayerPrefs::Save();
}

void Player::RequestQuit(int exitCode) {
  // The code is stored before the flag, so a Run on another thread that sees the request returns
  // the matching code.
  exitCode_ = exitCode;
  quitRequested_ = true;
}

void Player::AddFrameSystem(FrameSystem* system) {
  // A repeated add is ignored; otherwise the system would step twice per frame. The player does
  // not own systems added this way.
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Player::RemoveFrameSystem(FrameSystem* system) { std::erase(systems_, system); }

FrameSystem* Player::AdoptFrameSystem(std::unique_ptr<FrameSystem> system) {
  FrameSystem* raw = system.get();
  ownedSystems_.push_back(std::move(system));
  AddFrameSystem(raw);
  return raw;
}

bool Player::HasPendingWork() const {
  // Run asks the frame systems alone, so routines waiting for the next frame do not keep it from
  // sleeping.
  if (routines_.HasImmediateWork()) return true;
  return std::any_of(systems_.begin(), systems_.end(), [](const FrameSystem* s) { return s->HasPendingWork(); });
}

int Player::Run(double frameRate) {
  VARDEL_MAIN_THREAD_ONLY();
  // Frames after the last transfer that still run back to back: the
  // routines waiting on it resume and queue the next one over a few frames,
  // and a chain of small downloads should not sleep out a frame each time.
  constexpr int kSettleFrames = 4;
  // 30 frames per second gives about 0.033 s; a rate of zero or less gives 0, and the loop then
  // never sleeps out a frame.
  const double interval = frameRate > 0 ? 1.0 / frameRate : 0;
  // Starts as already settled, so a first frame without work sleeps normally.
  int sinceBusy = kSettleFrames;
  while (!quitRequested_) {
    const double frameStart = RealtimeSinceStartup();
    Tick();
    if (quitRequested_) break;
    auto busy =
        std::find_if(systems_.begin(), systems_.end(), [](const FrameSystem* s) { return s->HasPendingWork(); });
    if (busy != systems_.end()) {
      // Wake as soon as a transfer has something, never later than one frame.
      sinceBusy = 0;
      (*busy)->WaitForWork(interval);
      continue;
    }
    // After a busy frame, four idle frames run without a pause and the fifth sleeps.
    if (++sinceBusy <= kSettleFrames) continue;
    // The frame's own cost is deducted: a 10 ms Tick in a 33 ms interval leaves 23 ms.
    const double remaining = interval - (RealtimeSinceStartup() - frameStart);
    if (remaining > 0) std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
  }
  NotifyQuit();
  return exitCode_;
}

}  // namespace platform
