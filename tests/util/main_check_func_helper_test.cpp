#include "util/main_check_func_helper.h"

#include <gtest/gtest.h>

#include "platform/objects/component.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "util/main_local_msg_type.h"
#include "util/scene_object_expand.h"
#include "util/transform_expand.h"

namespace {

using VardelEngine::MainCheckFuncHelper;
using VardelEngine::SafeCallback;
namespace Vok = VardelEngine::VokUtil;

// Counts delivered callbacks and records activation events in order, so a hide followed by a show
// can be told from no change at all.
class Receiver : public platform::Component {
 public:
  void OnLoaded(const std::any&, const std::any&) { ++calls; }
  void OnEnable() override { events.push_back("enable"); }
  void OnDisable() override { events.push_back("disable"); }
  int calls = 0;
  std::vector<std::string> events;
};

int freeCalls = 0;
void FreeCallback(const std::any&, const std::any&) { ++freeCalls; }

class SceneHelpersTest : public ::testing::Test {
 protected:
  // Declared before player_, which takes its address: members are destroyed in reverse order, so
  // the clock outlives the player.
  platform::ManualClock clock_;
  platform::Player player_{&clock_};
};

TEST_F(SceneHelpersTest, SafeCallBackSkipsDestroyedOwnersEmptyResultsAndDeadParams) {
  auto* owner = platform::GameObject::New("owner")->AddComponent<Receiver>();
  auto* other = platform::GameObject::New("other");
  const SafeCallback member(owner, &Receiver::OnLoaded);
  const std::any result = 5;
  MainCheckFuncHelper::SafeCallBack(member, result, {});
  MainCheckFuncHelper::SafeCallBack(member, {}, {});
  MainCheckFuncHelper::SafeCallBack(SafeCallback(&FreeCallback), result, std::any(std::string("p")));
  MainCheckFuncHelper::SafeCallBack(nullptr, result, {});
  // Of the four calls above, the second is dropped for its empty result and the last for its
  // missing callback, leaving one delivery each. An empty parameter does not block a call.
  EXPECT_EQ(owner->calls, 1);
  EXPECT_EQ(freeCalls, 1);

  const std::any param = platform::Ref<platform::GameObject>(other);
  EXPECT_TRUE(MainCheckFuncHelper::ShouldParamNotBeDestroyed(param));
  platform::DestroyImmediate(other);
  EXPECT_FALSE(MainCheckFuncHelper::ShouldParamNotBeDestroyed(param));
  MainCheckFuncHelper::SafeCallBack(member, result, param);
  // The owner is still alive here; the destroyed parameter alone stops the call.
  EXPECT_EQ(owner->calls, 1);

  EXPECT_TRUE(MainCheckFuncHelper::ShouldCallbackBeCalled(member));
  platform::DestroyImmediate(owner->gameObject());
  EXPECT_FALSE(MainCheckFuncHelper::ShouldCallbackBeCalled(member));
  EXPECT_TRUE(MainCheckFuncHelper::ShouldCallbackBeCalled(SafeCallback(&FreeCallback)));
  EXPECT_EQ(VardelEngine::MainLocalMsgType::UPDATE_LOADING_TIP, 100238);
}

TEST_F(SceneHelpersTest, ActiveFlagHelpersRunTheStepsAndIgnoreNone) {
  auto* go = platform::GameObject::New("panel");
  auto* receiver = go->AddComponent<Receiver>();
  player_.Tick();
  // Events from creation and the first tick are discarded, so the list below holds only what the
  // helper caused.
  receiver->events.clear();
  Vok::VokHideShow(go);
  EXPECT_EQ(receiver->events, (std::vector<std::string>{"disable", "enable"}));
  Vok::VokShow(go);
  // Showing an object that is already active fires no further event.
  EXPECT_EQ(receiver->events.size(), 2u);
  Vok::VokSwitchActive(go);
  EXPECT_FALSE(go->activeSelf());
  Vok::VokSwitchActive(go);
  EXPECT_TRUE(go->activeSelf());
  Vok::VokHide(go);
  EXPECT_FALSE(go->activeSelf());
  Vok::VokHide(nullptr);
  // The Ref is taken while the object lives. Once it is destroyed the raw pointer must not be
  // used, but the Ref still lets the helpers recognise it as gone.
  platform::Ref<platform::GameObject> gone(go);
  platform::DestroyImmediate(go);
  Vok::VokShow(gone);
  Vok::VokSwitchActive(gone);
}

TEST_F(SceneHelpersTest, TransformHelpersEditLocalValues) {
  platform::Transform* t = platform::GameObject::New("t")->transform();
  Vok::VokSetXYZ(t, 1, 2, 3);
  // The inner call runs first and changes z from 3 to 9; the outer one then replaces 1 and 2,
  // giving 4, 5, 9.
  Vok::VokSetXY(Vok::VokSetZ(t, 9), 4, 5);
  EXPECT_EQ(t->localPosition, (platform::Vector3{4, 5, 9}));
  Vok::VokSetScaleXY(Vok::VokSetScaleAll(t, 2), 3, 4);
  EXPECT_EQ(t->localScale, (platform::Vector3{3, 4, 2}));
  Vok::VokSetEulerAnglesY(Vok::VokSetEulerAnglesX(t, 30), 45);
  Vok::VokSetEulerAnglesZ(t, 270);
  const platform::Vector3 euler = Vok::LocalEulerAngles(*t);
  // The rotation is held as a quaternion and the angles are derived from it, hence the tolerance.
  // Setting one angle must leave the other two as they were.
  EXPECT_NEAR(euler.x, 30, 1e-3);
  EXPECT_NEAR(euler.y, 45, 1e-3);
  EXPECT_NEAR(euler.z, 270, 1e-3);
  Vok::VokReset(t);
  EXPECT_EQ(t->localPosition, (platform::Vector3{0, 0, 0}));
  EXPECT_EQ(t->localScale, (platform::Vector3{1, 1, 1}));
  EXPECT_EQ(t->localRotation, (platform::Quaternion{0, 0, 0, 1}));
  // A null transform is handed back as null, so a nested chain of setters can pass it along.
  EXPECT_EQ(Vok::VokSetX(nullptr, 1), nullptr);
}

}  // namespace
