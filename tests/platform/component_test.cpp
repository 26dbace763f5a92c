/*
 * Each test moves a Player on by hand, one Tick per frame, and checks which component callbacks
 * ran and in what order. The recording components append "tag.Callback" strings to one shared
 * list, and a test compares the whole list, so a missing, extra or misplaced callback fails it.
 * The fixture empties that list before each test, and its Add helper empties it again after
 * creating a component. Time comes from a manual clock, so frame times are exact. Other tests
 * check object lifetime, lookup by name, transform arithmetic and scene loading through return
 * values instead of the list.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/objects/component_registry.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"

namespace platform {
namespace {

std::vector<std::string> events;

// Awake and OnEnable run inside AddComponent, before a caller can set the tag, so on an active
// object those two are recorded under the default "c".
class Recorder : public Component {
 public:
  void Awake() override { events.push_back(tag + ".Awake"); }
  void OnEnable() override { events.push_back(tag + ".OnEnable"); }
  void Start() override { events.push_back(tag + ".Start"); }
  void Update() override { events.push_back(tag + ".Update"); }
  void OnDisable() override { events.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { events.push_back(tag + ".OnDestroy"); }
  void OnApplicationPause(bool paused) override { events.push_back(tag + (paused ? ".Pause" : ".Resume")); }
  void OnApplicationQuit() override { events.push_back(tag + ".Quit"); }
  std::string tag = "c";
};

// Update throws on every frame, which shows whether a component that has already failed is still
// called.
class Thrower : public Component {
 public:
  void Start() override { throw std::runtime_error("start failed"); }
  void Update() override { throw std::runtime_error("update failed"); }
};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { events.clear(); }
  // Clearing drops the new component's own Awake and OnEnable, but also everything recorded
  // earlier, so call this before the steps whose events matter.
  Recorder* Add(GameObject* go, const std::string& tag) {
    auto* recorder = go->AddComponent<Recorder>();
    recorder->tag = tag;
    events.clear();
    return recorder;
  }
  // Declared before the player, which holds its address: members are built in this order and
  // destroyed in reverse, so the clock outlives its user.
  ManualClock clock;
  Player player{&clock};
};

// Awake and OnEnable run when the component is added; Start runs in the next
// frame, before that frame's first Update; a Destroy takes effect at the end
// of the frame.
TEST_F(PlayerTest, StepOrderOverTwoFramesAndDestroy) {
  auto* go = GameObject::New("A");
  auto* recorder = go->AddComponent<Recorder>();
  EXPECT_EQ(events, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  events.clear();
  player.Tick();
  player.Tick();
  Destroy(recorder);
  // The request alone leaves the object alive, and the third Tick still gives it one more Update
  // before OnDisable and OnDestroy.
  EXPECT_TRUE(Ref<Recorder>(recorder));
  events.push_back("destroy requested");
  player.Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"c.Start", "c.Update", "c.Update", "destroy requested", "c.Update",
                                              "c.OnDisable", "c.OnDestroy"}));
}

TEST_F(PlayerTest, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    void Update() override {
      // The check limits this to one spawn; without it the second Tick would add another Recorder
      // and put further events in the list.
      if (!spawned) spawned = gameObject()->AddComponent<Recorder>();
    }
    Recorder* spawned = nullptr;
  };
  auto* go = GameObject::New("A");
  go->AddComponent<Spawner>();
  player.Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  player.Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start", "c.Update"}));
}

TEST_F(PlayerTest, ExceptionInStepIsLoggedAndFrameGoesOn) {
  test_support::ScopedLogCapture log;
  auto* go = GameObject::New("A");
  // Added ahead of the recorder, so the recorder's events prove that an exception does not stop
  // the components behind it.
  go->AddComponent<Thrower>();
  Add(go, "after");
  player.Tick();
  player.Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"after.Start", "after.Update", "after.Update"}));
  // Over two frames, one Start and two Update failures: a Start that threw is not retried, and it
  // does not keep Update from running.
  EXPECT_EQ(log.Count("start failed"), 1u);
  EXPECT_EQ(log.Count("update failed"), 2u);
  for (const auto& line : log.Lines()) EXPECT_EQ(line.type, LogType::Exception);
}

TEST_F(PlayerTest, ActiveFlagsPropagateThroughHierarchy) {
  auto* parent = GameObject::New("Parent");
  auto* child = GameObject::New("Child");
  child->transform()->SetParent(parent->transform());
  Add(child, "child");

  parent->SetActive(false);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  player.Tick();
  // The child is already inactive through its parent, so clearing its own flag records nothing. It
  // does keep the child off when the parent comes back, leaving the later SetActive(true) as the
  // only OnEnable.
  child->SetActive(false);
  parent->SetActive(true);
  EXPECT_FALSE(child->activeInHierarchy());
  child->SetActive(true);
  EXPECT_TRUE(child->activeInHierarchy());
  player.Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"child.OnDisable", "child.OnEnable", "child.Start", "child.Update"}));
}

TEST_F(PlayerTest, InactiveObjectAwakesWhenFirstActivated) {
  auto* go = GameObject::New("A");
  go->SetActive(false);
  go->AddComponent<Recorder>();
  player.Tick();
  EXPECT_TRUE(events.empty());
  go->SetActive(true);
  player.Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start", "c.Update"}));
}

TEST_F(PlayerTest, DisabledComponentSkipsUpdateAndStart) {
  auto* recorder = Add(GameObject::New("A"), "c");
  // Disabled before its first frame, the component has its Start postponed, not lost: it runs in
  // the first frame after enabling.
  recorder->set_enabled(false);
  player.Tick();
  recorder->set_enabled(true);
  player.Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"c.OnDisable", "c.OnEnable", "c.Start", "c.Update"}));
}

TEST_F(PlayerTest, RefTestsFalseAfterDestroyAndDestroyImmediate) {
  auto* a = GameObject::New("A");
  auto* b = GameObject::New("B");
  auto* child = GameObject::New("Child");
  child->transform()->SetParent(a->transform());
  Ref<GameObject> refA(a), refB(b), refChild(child);
  Ref<Recorder> component(b->AddComponent<Recorder>());

  Destroy(a);
  EXPECT_TRUE(refA);
  player.Tick();
  EXPECT_FALSE(refA);
  // Destroying a parent takes its children along, at the same frame end.
  EXPECT_FALSE(refChild);
  EXPECT_TRUE(refA == nullptr);

  // No Tick is needed here: the object, its component and its name are gone when the call returns.
  DestroyImmediate(b);
  EXPECT_FALSE(refB);
  EXPECT_FALSE(component);
  EXPECT_EQ(GameObject::Find("B"), nullptr);
  player.Tick();
}

TEST_F(PlayerTest, ObjectMayDestroyItselfInUpdate) {
  struct SelfDestroyer : Component {
    void Update() override { DestroyImmediate(gameObject()); }
  };
  auto* go = GameObject::New("A");
  go->AddComponent<SelfDestroyer>();
  Add(go, "sibling");
  Ref<GameObject> ref(go);
  player.Tick();
  EXPECT_FALSE(ref);
  // The sibling has a Start but no Update: Start runs for both components before the first Update,
  // and that Update then destroys the object they share.
  EXPECT_EQ(events, (std::vector<std::string>{"sibling.Start", "sibling.OnDisable", "sibling.OnDestroy"}));
}

TEST_F(PlayerTest, FindByNameAndPath) {
  auto* canvas = GameObject::New("Canvas");
  auto* panel = GameObject::New("Panel");
  auto* label = GameObject::New("Label");
  panel->transform()->SetParent(canvas->transform());
  label->transform()->SetParent(panel->transform());
  EXPECT_EQ(GameObject::Find("Label"), label);
  EXPECT_EQ(GameObject::Find("Canvas/Panel/Label"), label);
  EXPECT_EQ(GameObject::Find("/Canvas/Panel"), panel);
  EXPECT_EQ(GameObject::Find("Canvas/Missing"), nullptr);
  // A path given to a transform starts below it, so "Canvas" is left out.
  EXPECT_EQ(canvas->transform()->Find("Panel/Label"), label->transform());
  // The search begins with the object itself, hence its own transform and not the panel's.
  EXPECT_EQ(canvas->GetComponentInChildren<Transform>(), canvas->transform());
}

TEST_F(PlayerTest, TransformComposesParentPositionRotationAndScale) {
  auto* parent = GameObject::New("P");
  auto* child = GameObject::New("C");
  child->transform()->SetParent(parent->transform());
  parent->transform()->localPosition = {10, 0, 0};
  parent->transform()->localScale = {2, 2, 2};
  parent->transform()->localRotation = Quaternion::AngleAxis(90, {0, 1, 0});
  child->transform()->localPosition = {1, 0, 0};
  // Scale, then rotation, then position: (1,0,0) doubles to (2,0,0), a quarter turn about y makes
  // it (0,0,-2), and the parent's offset gives (10,0,-2).
  const Vector3 world = child->transform()->position();
  EXPECT_NEAR(world.x, 10, 1e-5);
  EXPECT_NEAR(world.y, 0, 1e-5);
  EXPECT_NEAR(world.z, -2, 1e-5);
  child->transform()->set_position({10, 0, -4});
  // The inverse: (10,0,-4) less the offset is (0,0,-4), turned back (4,0,0), halved (2,0,0).
  EXPECT_NEAR(child->transform()->localPosition.x, 2, 1e-5);
}

TEST_F(PlayerTest, DontDestroyOnLoadSurvivesSceneLoad) {
  auto* kept = GameObject::New("Kept");
  auto* keptChild = GameObject::New("KeptChild");
  keptChild->transform()->SetParent(kept->transform());
  DontDestroyOnLoad(keptChild);  // marks the root
  Add(GameObject::New("Gone"), "gone");
  Ref<GameObject> keptRef(kept), childRef(keptChild);
  // The old scene's objects are destroyed within this call, without a Tick.
  player.LoadScene("Next");
  EXPECT_TRUE(keptRef);
  EXPECT_TRUE(childRef);
  EXPECT_EQ(GameObject::Find("Gone"), nullptr);
  EXPECT_EQ(player.scene().name(), "Next");
  EXPECT_EQ(events, (std::vector<std::string>{"gone.OnDisable", "gone.OnDestroy"}));
}

TEST_F(PlayerTest, PauseAndQuitNotifications) {
  Add(GameObject::New("A"), "c");
  player.Pause(true);
  player.Pause(false);
  player.NotifyQuit();
  // A repeated quit notice is ignored, so only one Quit is recorded.
  player.NotifyQuit();
  EXPECT_EQ(events, (std::vector<std::string>{"c.Pause", "c.Resume", "c.Quit"}));
}

class Named : public Component {};
VARDEL_REGISTER_COMPONENT(Named);

TEST_F(PlayerTest, ComponentsByRegisteredName) {
  auto* go = GameObject::New("A");
  Component* named = go->AddComponentByName("Named");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(go->GetComponent<Named>(), named);
  EXPECT_EQ(named->TypeName(), "Named");
  // An unregistered name yields null, not an exception.
  EXPECT_EQ(go->AddComponentByName("NoSuchComponent"), nullptr);
}

TEST_F(PlayerTest, TimeFollowsTheClockAndScale) {
  player.Tick();
  clock.Advance(0.5);
  player.Tick();
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
  Time::set_timeScale(2);
  clock.Advance(0.25);
  player.Tick();
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
  // Scaled time adds 0.5 * 1 and 0.25 * 2, giving 1.0, while real time adds 0.5 and 0.25, giving
  // 0.75.
  EXPECT_DOUBLE_EQ(Time::time(), 1.0);
  EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 0.75);
  const LocalDateTime local = Time::LocalNow();
  EXPECT_GE(local.year, 2020);
  EXPECT_GE(local.millisecond, 0);
  EXPECT_LT(local.millisecond, 1000);
}

}  // namespace
}  // namespace platform
